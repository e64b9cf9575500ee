/*
 * Takes a dialog from creation to destruction, sending its handlers through runGuarded() so that a
 * throwing handler counts as a refused close or a consumed key. Modal ends meet in done(), which
 * asks closeQuery() before QDialog ends the loop; a non-modal close box asks the same questions
 * from closeEvent(). closing_ guards both paths against re-entry, while created_ and destroyed_
 * limit the creation and destruction handlers to one run each.
 */
#include "platform/forms/Form.h"

#include "platform/forms/Guard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>

namespace pendrec::forms {

Form::Form(QWidget* owner) : QDialog(owner) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setSizeGripEnabled(false);
}

Form::~Form() {
    if (keyPreview_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void Form::runCreate() {
    if (created_)
        return;
    // Set before the handler runs, so a FormCreate() that shows the window does not start itself
    // again through showEvent().
    created_ = true;
    runGuarded([this] { FormCreate(); });
}

int Form::showModal() {
    runCreate();
    modalResult_ = mrNone;
    inModal_ = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inModal_};
    exec();
    // The loop can also end without done(), for example when the window is just hidden; callers
    // then get mrCancel, not mrNone.
    if (modalResult_ == mrNone)
        modalResult_ = mrCancel;
    return modalResult_;
}

void Form::setModalResult(int result) {
    if (result == mrNone) {
        modalResult_ = mrNone;
        return;
    }
    done(result);
}

bool Form::closeQuery(CloseAction& action) {
    bool canClose = true;
    // FormClose() is asked only once FormCloseQuery() has agreed, and a failure in either keeps
    // the window open.
    if (!runGuarded([&] { FormCloseQuery(canClose); }))
        return false;
    if (!canClose)
        return false;
    if (!runGuarded([&] { FormClose(action); }))
        return false;
    return action != CloseAction::None;
}

void Form::done(int result) {
    if (closing_)
        return;
    if (result == mrNone) {
        modalResult_ = mrNone;
        return;
    }
    CloseAction action = CloseAction::Hide;
    // While the handlers run, a nested done() or close request returns at once, so a FormClose()
    // that sets a modal result cannot recurse.
    closing_ = true;
    const bool ok = closeQuery(action);
    closing_ = false;
    if (!ok) {
        // A refused close drops the result and the modal loop goes on.
        modalResult_ = mrNone;
        return;
    }
    modalResult_ = result;
    QDialog::done(result);
    if (action == CloseAction::Free)
        release();
}

void Form::closeEvent(QCloseEvent* e) {
    // Ignored up front, so a refusal or Minimize keeps the window; in the modal case done() hides
    // it without needing the event.
    e->ignore();
    if (closing_)
        return;
    if (inModal_) {
        done(mrCancel);
        return;
    }
    CloseAction action = CloseAction::Hide;
    closing_ = true;
    const bool ok = closeQuery(action);
    closing_ = false;
    if (!ok)
        return;
    switch (action) {
    case CloseAction::None:
        return;
    case CloseAction::Minimize:
        showMinimized();
        return;
    case CloseAction::Hide:
        e->accept();
        return;
    case CloseAction::Free:
        e->accept();
        release();
        return;
    }
}

void Form::release() {
    deleteLater();
}

void Form::free(Form* window) {
    if (!window)
        return;
    // Must come before the delete: from ~Form() a virtual call would no longer reach the derived
    // FormDestroy().
    window->runDestroy();
    delete window;
}

void Form::runDestroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
    runGuarded([this] { FormDestroy(); });
}

void Form::setKeyPreview(bool on) {
    if (on == keyPreview_)
        return;
    keyPreview_ = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void Form::selectNext(bool forward) {
    focusNextPrevChild(forward);
}

bool Form::event(QEvent* e) {
    // deleteLater() ends up here while the derived object is still whole, so release() gets its
    // FormDestroy() too.
    if (e->type() == QEvent::DeferredDelete)
        runDestroy();
    return QDialog::event(e);
}

bool Form::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress || !keyPreview_ || !watched->isWidgetType())
        return QDialog::eventFilter(watched, e);
    auto* w = static_cast<QWidget*>(watched);
    // Only the first delivery, to the focused control, is previewed; the event's propagation
    // to the control's parents is not a new key.
    QWidget* focus = QApplication::focusWidget();
    // The filter sits on the application and sees other windows' keys too; with no focused
    // control, the window itself counts as the target.
    if (w->window() != this || !(w == focus || (!focus && w == this)))
        return QDialog::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    bool consumed = false;
    const bool ok = runGuarded([&] {
        int code = key->key();
        FormKeyDown(code, key->modifiers());
        if (code == 0) {
            consumed = true;
            return;
        }
        const QString text = key->text();
        if (text.size() == 1) {
            QChar ch = text.at(0);
            FormKeyPress(ch);
            if (ch.isNull())
                consumed = true;
        }
    });
    // A failed handler swallows the key as well, so the control does not act on it.
    return consumed || !ok;
}

void Form::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous events come from the window system, such as a restore after minimizing, and are
    // not a new showing.
    if (e->spontaneous())
        return;
    runCreate();
    runGuarded([this] { FormShow(); });
}

void Form::keyPressEvent(QKeyEvent* e) {
    // Skip QDialog's own keys (Escape rejects, Enter clicks the default button).
    QWidget::keyPressEvent(e);
}

} // namespace pendrec::forms
