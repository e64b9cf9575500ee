#pragma once

#include "platform/forms/ModalResult.h"

#include <QChar>
#include <QDialog>

namespace pendrec::forms {

// What closing a window does (FormClose may change it).
enum class CloseAction { None, Hide, Free, Minimize };

// The base of every library window: a QDialog whose objectName is its layout name.
//
// Life cycle, with the handlers a derived window overrides (each override calls its base first):
//   create<T>(args)   constructs the window (the constructors build the layout and bind the
//                     component handlers), then runs FormCreate(). A window constructed with
//                     `new` runs FormCreate() at the latest just before it is first shown.
//   FormShow()        each time the window is shown.
//   FormKeyDown()     with keyPreview() on: every key press in the window, before the focused
//   FormKeyPress()    control sees it; setting the key to 0 consumes it. FormKeyDown gets the
//                     Qt key code, FormKeyPress the character (Enter is QChar(13)).
//   FormCloseQuery()  may refuse a close; FormClose() may change the close action.
//   FormDestroy()     before the window is freed through free() or release().
// Every handler runs through the guard: an exception goes to the application object's error
// routing and never reaches Qt.
//
// Modal showing: showModal() returns the modal result (mrOk 1, mrCancel 2; the close box and
// reject() give mrCancel). setModalResult(r) with r != 0 ends a modal showing with r.
// Escape and Enter have no built-in meaning (QDialog's default buttons and Escape-closes are
// off); windows that want them bind their own short-cuts.
class Form : public QDialog {
    Q_OBJECT
public:
    explicit Form(QWidget* owner = nullptr);
    ~Form() override;

    // Constructs a window and runs its creation handler.
    template <class T, class... Args> static T* create(Args&&... args) {
        T* window = new T(std::forward<Args>(args)...);
        window->runCreate();
        return window;
    }

    // Runs FormCreate() once (guarded). Called by create(); safe to call again.
    void runCreate();
    bool created() const { return created_; }

    // Shows the window modally; returns the modal result.
    int showModal();
    int modalResult() const { return modalResult_; }
    void setModalResult(int result);
    bool inModalLoop() const { return inModal_; }

    // Deferred release: the window is freed once pending events are handled.
    void release();
    // Runs FormDestroy() and deletes the window now.
    static void free(Form* window);

    bool keyPreview() const { return keyPreview_; }
    void setKeyPreview(bool on);

    QString caption() const { return windowTitle(); }
    void setCaption(const QString& text) { setWindowTitle(text); }

    // Moves the focus to the next (or previous) control in tab order, like Tab.
    void selectNext(bool forward = true);

    // QDialog's ends, mapped to modal results.
    void done(int result) override;
    void accept() override { done(1); }
    void reject() override { done(2); }

protected:
    virtual void FormCreate() {}
    virtual void FormShow() {}
    virtual void FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
        Q_UNUSED(key);
        Q_UNUSED(shift);
    }
    virtual void FormKeyPress(QChar& key) { Q_UNUSED(key); }
    virtual void FormCloseQuery(bool& canClose) { Q_UNUSED(canClose); }
    virtual void FormClose(CloseAction& action) { Q_UNUSED(action); }
    virtual void FormDestroy() {}

    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void runDestroy();
    // Asks FormCloseQuery/FormClose; false when the close was refused.
    bool closeQuery(CloseAction& action);

    bool created_ = false;
    bool destroyed_ = false;
    bool keyPreview_ = false;
    bool inModal_ = false;
    bool closing_ = false;
    int modalResult_ = 0;
};

} // namespace pendrec::forms
