/*
 * Keeps one process-wide object that owns the library's long-lived objects and turns escaped
 * errors into something the user sees. An error passes from handleException() to the hook, then to
 * the standard message box through showException(), then to stderr, each step serving when the one
 * before it is absent or fails. Owned objects are held by QPointer, so one deleted elsewhere
 * becomes null instead of dangling. Tear-down runs in a fixed order: adopted objects, the hidden
 * window, then the QApplication if it was created here.
 */
#include "platform/forms/Application.h"

#include "platform/forms/QtTranslations.h"

#include "platform/forms/Abort.h"
#include "platform/forms/Dialogs.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cstdio>

namespace pendrec::forms {

namespace {

Application* g_instance = nullptr;

// QApplication keeps references to argc and argv for its whole life.
int g_argc = 1;
char g_arg0[] = "PENDREC_V2_LIB";
char* g_argv[] = {g_arg0, nullptr};

} // namespace

Application& Application::instance() {
    if (!g_instance)
        g_instance = new Application();
    return *g_instance;
}

bool Application::exists() {
    return g_instance != nullptr;
}

void Application::destroyInstance() {
    Application* app = g_instance;
    if (!app)
        return;
    // Cleared before the delete, so exists() is already false while the owned objects are
    // destroyed. Their destructors must test exists() first, because instance() would build a new
    // object.
    g_instance = nullptr;
    delete app;
}

Application::Application() {
    setObjectName(QStringLiteral("Application"));
    if (!QCoreApplication::instance()) {
        new QApplication(g_argc, g_argv);
        ownsQApp_ = true;
    }
    QtTranslations::follow();
}

Application::~Application() {
    hook_ = nullptr;
    // When the process's QApplication is already gone (a host that tore it down before
    // unloading the library), widgets can no longer be deleted safely: the process is ending.
    if (QCoreApplication::instance()) {
        // Newest first, since a later object may depend on an earlier one. An object already
        // deleted, perhaps by its parent a step before, reads as null here and the delete does
        // nothing.
        for (auto it = owned_.rbegin(); it != owned_.rend(); ++it)
            delete it->data();
        owned_.clear();
        delete ownerWindow_.data();
        if (ownsQApp_) {
            // Objects that called deleteLater() are freed now, while the QApplication their
            // destructors may need still exists.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            delete QCoreApplication::instance();
        }
    }
}

QWidget* Application::ownerWindow() {
    if (!ownerWindow_) {
        auto* w = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
        w->setObjectName(QStringLiteral("ApplicationWindow"));
        w->setAttribute(Qt::WA_DontShowOnScreen);
        // The title is copied at creation; a later setTitle() changes the message boxes but not
        // this window.
        w->setWindowTitle(title_);
        ownerWindow_ = w;
    }
    return ownerWindow_;
}

void Application::adopt(QObject* object) {
    if (!object)
        return;
    // Entries of objects deleted elsewhere are dropped here, so the list does not grow with them.
    // Adopting one object twice is harmless: the first delete nulls both pointers.
    owned_.erase(std::remove_if(owned_.begin(), owned_.end(),
                                [](const QPointer<QObject>& p) { return p.isNull(); }),
                 owned_.end());
    owned_.emplace_back(object);
}

void Application::setExceptionHook(ExceptionHook hook) {
    hook_ = std::move(hook);
}

void Application::clearExceptionHook() {
    hook_ = nullptr;
}

QString exceptionMessage(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

void Application::showException(const QString& message) {
    // The standard box closes a sentence with a full stop only after a character that sorts
    // above '.', so texts ending in '!' or ')' are shown exactly as raised.
    QString text = message.trimmed();
    // "Disk full" becomes "Disk full.", while "Disk full." stays, as '.' does not sort above
    // itself.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    try {
        Dialogs::current().messageBox(text, title_, MB_OK | MB_ICONERROR, nullptr);
    } catch (...) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title_), text.toLocal8Bit().constData());
    }
}

void Application::handleException(std::exception_ptr error) noexcept {
    if (!error)
        return;
    try {
        try {
            // Rethrowing lets the catch clauses sort the error by type. Abort comes first because
            // it derives from std::exception and would otherwise reach the hook.
            std::rethrow_exception(error);
        } catch (const Abort&) {
            return;
        } catch (const std::exception& e) {
            if (hook_ && !inHook_) {
                // The hook may show a modal window; keep a copy alive in case it is replaced
                // meanwhile.
                ExceptionHook hook = hook_;
                // An error raised while the hook runs, for instance from its modal window, finds
                // this set and goes to the standard box instead of entering the hook again.
                inHook_ = true;
                try {
                    hook(e);
                } catch (...) {
                    inHook_ = false;
                    const QString failure = exceptionMessage(std::current_exception());
                    std::fprintf(stderr, "%s: error while reporting an error: %s\n",
                                 qPrintable(title_), failure.toLocal8Bit().constData());
                    showException(QString::fromUtf8(e.what()));
                    return;
                }
                inHook_ = false;
                return;
            }
            showException(QString::fromUtf8(e.what()));
        } catch (...) {
            // The hook takes a std::exception, so a thrown value of another type is wrapped in
            // one.
            std::runtime_error wrapped("Unknown error");
            if (hook_ && !inHook_) {
                ExceptionHook hook = hook_;
                inHook_ = true;
                try {
                    hook(wrapped);
                } catch (...) {
                    showException(QString::fromUtf8(wrapped.what()));
                }
                inHook_ = false;
                return;
            }
            showException(QString::fromUtf8(wrapped.what()));
        }
    } catch (...) {
        // Reached when the reporting itself throws. Swallowing it keeps the noexcept promise, and
        // resetting the flag lets the next error reach the hook.
        inHook_ = false;
        std::fputs("PENDREC_V2_LIB: unreportable error\n", stderr);
    }
}

// Event handlers may run before this returns, so a caller must expect its state to have changed.
void Application::processMessages() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace pendrec::forms
