#include "tools/host/ScriptRunner.h"

#include "tools/host/Automation.h"
#include "tools/host/DialogAnswerer.h"
#include "tools/host/OutputTarget.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

void say(const QString& text) {
    std::fprintf(stderr, "pendrec-host: %s\n", text.toLocal8Bit().constData());
}

// The lines that give a control a value, which the window may refuse with a message.
bool setsAValue(Script::Verb verb) {
    using Verb = Script::Verb;
    return verb == Verb::Set || verb == Verb::Check || verb == Verb::Uncheck ||
           verb == Verb::Type || verb == Verb::Key || verb == Verb::Leave;
}

QString nameOf(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                     : w->objectName();
}

// The next control a Tab would reach from `w` (one that takes focus by Tab, visible and
// enabled), or nullptr.
QWidget* nextTabStop(QWidget* w) {
    for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain())
        if ((n->focusPolicy() & Qt::TabFocus) && n->isVisible() && n->isEnabled() &&
            n->window() == w->window())
            return n;
    return nullptr;
}

void focus(QWidget* w) {
    QWidget* window = w->window();
    window->raise();
    window->activateWindow();
    QApplication::processEvents();
    if (!w->hasFocus())
        w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
}

} // namespace

ScriptRunner::ScriptRunner(QWidget* reportWindow, Script script, QString pdf, QString printsTo)
    : report_(reportWindow), script_(std::move(script)), pdf_(std::move(pdf)),
      printsTo_(std::move(printsTo)) {}

ScriptRunner::~ScriptRunner() = default;

QString ScriptRunner::outcome() const {
    if (!stopReason_.isEmpty())
        return stopReason_;
    if (failures_ == 0)
        return QString();
    if (failures_ == 1)
        return firstFailure_;
    return QStringLiteral("%1 failures, the first: %2").arg(failures_).arg(firstFailure_);
}

int ScriptRunner::run() {
    qApp->installEventFilter(this);
    runFrom(nullptr);
    qApp->removeEventFilter(this);
    for (const Answer& a : answers_)
        fail(a.line, QStringLiteral("no message came for \"answer %1\"").arg(a.text));
    if (!leftOpen_.isEmpty()) {
        // A run that already failed keeps that failure as its outcome.
        const QString why =
            QStringLiteral("the script ended with the dialog %1 open").arg(leftOpen_);
        if (status_ == 0) {
            stopReason_ = why;
            status_ = 2;
        } else {
            say(why);
        }
    }
    // Asked for a file, the script must write it.
    if (!pdf_.isEmpty() && !printed_ && status_ == 0) {
        stopReason_ = QStringLiteral("the script ended without printing to %1").arg(pdf_);
        status_ = 2;
    }
    return status_;
}

bool ScriptRunner::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow() || !w->isModal())
        return false;
    // Each reaction runs from the dialog's own event loop, once it is showing.
    QPointer<QWidget> dialog(w);
    if (qobject_cast<QMessageBox*>(w)) {
        QTimer::singleShot(0, this, [this, dialog] {
            if (dialog && dialog->isVisible())
                answerMessage(dialog);
        });
        return false;
    }
    if (w->objectName() == QLatin1String("F_Erro")) {
        QTimer::singleShot(0, this, [this, dialog] {
            if (dialog && dialog->isVisible())
                closeErrorWindow(dialog);
        });
        return false;
    }
    // The list replaces the error window for a failed accounting check: a failure of the line
    // that opened it. The lines that follow may still act on it, as on any dialog.
    if (const QString failure = DialogAnswerer::accountingFailure(w); !failure.isEmpty())
        fail(lastLine(), failure);
    QTimer::singleShot(0, this, [this, dialog] {
        if (!dialog || !dialog->isVisible())
            return;
        if (stopped_) {
            if (auto* d = qobject_cast<QDialog*>(dialog.data()))
                d->reject();
            return;
        }
        runFrom(dialog);
    });
    return false;
}

int ScriptRunner::lastLine() const {
    return next_ > 0 ? script_.commands()[next_ - 1].line : 0;
}

void ScriptRunner::runFrom(QPointer<QWidget> context) {
    const bool inDialog = !context.isNull();
    const auto& commands = script_.commands();
    while (!stopped_ && next_ < commands.size()) {
        // The dialog this run acts on has closed: the command that opened it goes on.
        if (inDialog && (!context || !context->isVisible()))
            return;
        const Script::Command& c = commands[next_++];
        try {
            execute(c);
        } catch (const Script::Error& e) {
            refuse(e.line(), e.message());
        } catch (const std::exception& e) {
            refuse(c.line, QString::fromLocal8Bit(e.what()));
        }
    }
    if (inDialog && context && context->isVisible() && !stopped_) {
        // The lines never closed it: what the script meant to do there is not done (judged at
        // the end, once the dialog's own failures are in).
        leftOpen_ = nameOf(context);
        stop();
    }
}

QWidget* ScriptRunner::windowOf(const Script::Command& c, QObject** found) {
    auto holds = [&](QWidget* window) {
        if (window->objectName() == c.name)
            *found = window;
        else
            *found = window->findChild<QObject*>(c.name);
        return *found != nullptr;
    };
    QWidget* top = QApplication::activeModalWidget();
    if (top && !top->isVisible())
        top = nullptr;
    if (top && holds(top))
        return top;
    // Behind the open dialog: the report window and any dialog under the top one.
    QList<QWidget*> behind;
    if (report_)
        behind << report_.data();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != top && w->isVisible() && w->isModal() && !behind.contains(w))
            behind << w;
    for (QWidget* window : behind) {
        if (!holds(window))
            continue;
        // A user cannot reach a window behind a modal dialog; acting there would run its
        // handlers under the dialog (a second picker over the first).
        if (top && c.verb != Script::Verb::Expect)
            throw Script::Error(c.line,
                                QStringLiteral("%1 is in %2, behind the open dialog %3: close the "
                                               "dialog first (only expect may read it)")
                                    .arg(c.name, nameOf(window), nameOf(top)));
        return window;
    }
    throw Script::Error(c.line, QStringLiteral("no control named %1").arg(c.name));
}

QObject* ScriptRunner::control(const Script::Command& c) {
    QObject* found = nullptr;
    windowOf(c, &found);
    return found;
}

void ScriptRunner::execute(const Script::Command& c) {
    using Verb = Script::Verb;
    auto widget = [&]() {
        auto* w = qobject_cast<QWidget*>(control(c));
        if (!w)
            throw Script::Error(c.line, QStringLiteral("%1 is not a control").arg(c.name));
        if (!w->isEnabled())
            throw Script::Error(c.line, QStringLiteral("%1 is disabled").arg(c.name));
        return w;
    };
    switch (c.verb) {
    case Verb::Set:
    case Verb::Check:
    case Verb::Uncheck: {
        QObject* found = nullptr;
        QWidget* window = windowOf(c, &found);
        const auto kind = c.verb == Verb::Set     ? Automation::Action::Set
                          : c.verb == Verb::Check ? Automation::Action::Check
                                                  : Automation::Action::Uncheck;
        Automation(window).apply({kind, c.name, c.text});
        return;
    }
    case Verb::Click: {
        auto* button = qobject_cast<QAbstractButton*>(widget());
        if (!button)
            throw Script::Error(c.line, QStringLiteral("%1 is not a button").arg(c.name));
        QWidget* window = button->window();
        window->raise();
        window->activateWindow();
        QApplication::processEvents();
        button->click();
        QApplication::processEvents();
        return;
    }
    case Verb::Type: {
        QWidget* w = widget();
        Automation::requireEditable(w, c.name);
        Automation::requireTypable(c.name, c.text);
        focus(w);
        // As a Tab into the box would: the typing replaces the text, also in the box that
        // already had the focus.
        if (auto* line = qobject_cast<QLineEdit*>(w))
            line->selectAll();
        Automation::typeText(w, c.text);
        QApplication::processEvents();
        return;
    }
    case Verb::Key: {
        QWidget* w = widget();
        focus(w);
        QTest::keyClick(w, Qt::Key(Script::keyCode(c.text)));
        QApplication::processEvents();
        return;
    }
    case Verb::Leave: {
        QWidget* w = widget();
        focus(w);
        if (QWidget* next = nextTabStop(w))
            next->setFocus(Qt::TabFocusReason);
        else
            w->clearFocus();
        QApplication::processEvents();
        return;
    }
    case Verb::Expect:
        expect(c);
        return;
    case Verb::Answer:
        answers_.push_back({c.line, c.name});
        return;
    case Verb::Print:
        print(c);
        return;
    }
}

void ScriptRunner::expect(const Script::Command& c) {
    QObject* o = control(c);
    QString actual;
    if (auto* label = qobject_cast<QLabel*>(o))
        actual = label->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(o))
        actual = edit->text();
    else if (auto* combo = qobject_cast<QComboBox*>(o))
        actual = combo->currentText();
    else if (auto* date = qobject_cast<QDateTimeEdit*>(o))
        actual = date->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(o))
        actual = button->text();
    else if (auto* view = qobject_cast<QAbstractItemView*>(o))
        actual = view->currentIndex().data().toString();
    else if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow())
        actual = w->windowTitle();
    else
        throw Script::Error(c.line, QStringLiteral("%1 has no text to compare").arg(c.name));
    if (actual == c.text)
        return;
    fail(c.line, QStringLiteral("expect %1: \"%2\", not \"%3\"").arg(c.name, actual, c.text));
}

void ScriptRunner::print(const Script::Command& c) {
    if (!report_)
        throw Script::Error(c.line, QStringLiteral("the report window has closed"));
    if (QWidget* top = QApplication::activeModalWidget(); top && top->isVisible())
        throw Script::Error(c.line, QStringLiteral("print reaches the report window, behind the "
                                                   "open dialog %1: close the dialog first")
                                        .arg(nameOf(top)));
    // The old file stays until the new one is complete; only a new file counts.
    const OutputTarget target(printsTo_);
    Automation(report_).click(QStringLiteral("B_Imprime"));
    QApplication::processEvents();
    if (!target.replaced()) {
        fail(c.line, QStringLiteral("no PDF was written to %1").arg(pdf_));
        return;
    }
    printed_ = true;
    say(QStringLiteral("report printed; it replaces %1 once the script has held").arg(pdf_));
}

void ScriptRunner::answerMessage(QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    const QString text = box->text();
    say(QStringLiteral("message: ") + text);
    QString wanted = QStringLiteral("ok");
    int line = 0;
    const auto& commands = script_.commands();
    const bool valueLine = next_ > 0 && setsAValue(commands[next_ - 1].verb);
    if (answers_.empty() && valueLine && next_ < commands.size() &&
        commands[next_].verb == Script::Verb::Answer) {
        // The script answers the window's refusal on the line after the one that brought it.
        answers_.push_back({commands[next_].line, commands[next_].name});
        ++next_;
    }
    bool refused = false;
    if (!answers_.empty()) {
        wanted = answers_.front().text;
        line = answers_.front().line;
        answers_.pop_front();
    } else if (valueLine) {
        // A value the window refused and the script did not expect: the lines after it would
        // run, and print, without that filter.
        refused = true;
    }
    QAbstractButton* chosen = nullptr;
    QStringList offered;
    for (QAbstractButton* b : box->buttons()) {
        const QString caption = b->text().remove(QLatin1Char('&'));
        offered << caption;
        if (!chosen && caption.compare(wanted, Qt::CaseInsensitive) == 0)
            chosen = b;
    }
    if (!chosen) {
        if (line)
            fail(line, QStringLiteral("the message offers %1, not %2")
                           .arg(offered.join(QStringLiteral(", ")), wanted));
        for (QAbstractButton* b : box->buttons())
            if (!chosen && (box->buttonRole(b) == QMessageBox::AcceptRole ||
                            box->buttonRole(b) == QMessageBox::YesRole))
                chosen = b;
    }
    if (chosen)
        chosen->click();
    else
        box->done(QMessageBox::Ok);
    if (refused && !stopped_) {
        stopReason_ =
            QStringLiteral("line %1: the value was refused: %2").arg(lastLine()).arg(text);
        status_ = std::max(status_, 1);
        stop();
    }
}

void ScriptRunner::closeErrorWindow(QWidget* window) {
    const QString text = QStringLiteral("error window: ") + DialogAnswerer::dialogText(window);
    say(text);
    if (failures_++ == 0)
        firstFailure_ = QStringLiteral("line %1: %2").arg(lastLine()).arg(text);
    status_ = std::max(status_, 1);
    if (auto* d = qobject_cast<QDialog*>(window))
        d->done(1);
}

void ScriptRunner::stop() {
    stopped_ = true;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w);
            d && d->isVisible() && d->isModal() && !qobject_cast<QMessageBox*>(d))
            d->reject();
}

void ScriptRunner::fail(int line, const QString& why) {
    const QString text = QStringLiteral("line %1: %2").arg(line).arg(why);
    say(text);
    if (failures_++ == 0)
        firstFailure_ = text;
    status_ = std::max(status_, 1);
}

void ScriptRunner::refuse(int line, const QString& why) {
    // The run already stopped on a refused value; what that left in the control says no more.
    if (stopped_)
        return;
    // The host writes it as the run's last line.
    stopReason_ = QStringLiteral("line %1: %2").arg(line).arg(why);
    status_ = 2;
    stop();
}
