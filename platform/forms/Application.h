#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <vector>

class QWidget;

namespace pendrec::forms {

// The library's own application object. The library runs inside a host process that may or may
// not already run a Qt application: instance() creates a QApplication when there is none (and
// then owns it), otherwise it lives on the host's.
//
// It owns the library's long-lived objects (adopt()) and its hidden top-level window
// (ownerWindow()), routes every error that escapes an event handler (handleException()), and is
// destroyed with the library (destroyInstance()), freeing whatever it still owns.
class Application : public QObject {
    Q_OBJECT
public:
    using ExceptionHook = std::function<void(const std::exception&)>;

    // Creates the object (and a QApplication when the process has none) on first use.
    static Application& instance();
    // True once instance() has run and until destroyInstance().
    static bool exists();
    // Frees the owned objects in reverse order of adoption, the hidden window, and the
    // QApplication if this object created it. Safe to call when nothing exists.
    static void destroyInstance();

    // Title of the standard error message box.
    QString title() const { return title_; }
    void setTitle(const QString& t) { title_ = t; }

    // The hidden top-level window that owns the library's modal windows and message dialogs;
    // created on first call, lives until destroyInstance().
    QWidget* ownerWindow();
    bool hasOwnerWindow() const { return !ownerWindow_.isNull(); }

    // Takes ownership: the object is deleted by destroyInstance() unless deleted earlier.
    void adopt(QObject* object);

    // The exception hook receives every error that escapes an event handler, silent aborts
    // excepted. Without a hook the error is shown in the standard message box.
    void setExceptionHook(ExceptionHook hook);
    void clearExceptionHook();
    bool hasExceptionHook() const { return bool(hook_); }

    // Routes one error: silent abort dropped; else the hook; else the standard message box.
    // Never throws. A hook that itself fails does not get its own failure: the original
    // message is shown in the standard message box and the failure is written to stderr.
    void handleException(std::exception_ptr error) noexcept;

    // Shows a message in the standard error message box (title(), error icon, OK).
    void showException(const QString& message);

    // Lets the event loop handle pending events (including deferred deletes).
    static void processMessages();

    // True when this object created the process's QApplication.
    bool ownsQApplication() const { return ownsQApp_; }

private:
    Application();
    ~Application() override;

    QString title_ = QStringLiteral("PENDREC_V2_LIB");
    QPointer<QWidget> ownerWindow_;
    std::vector<QPointer<QObject>> owned_;
    ExceptionHook hook_;
    bool inHook_ = false;
    bool ownsQApp_ = false;
};

// Message text of any exception (std::exception::what() as UTF-8; a generic text otherwise).
QString exceptionMessage(std::exception_ptr error);

} // namespace pendrec::forms
