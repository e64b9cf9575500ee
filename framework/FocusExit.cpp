#include "framework/FocusExit.h"

#include "platform/forms/Guard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QWidget>
#include <exception>

namespace pendrec::framework {

namespace {

// The error slot of the innermost takeFocusAway() in progress (one UI thread).
std::exception_ptr* captured = nullptr;

} // namespace

void runFocusHandler(const std::function<void()>& handler) {
    if (!handler)
        return;
    if (!captured) {
        forms::runGuarded(handler);
        return;
    }
    try {
        handler();
    } catch (...) {
        if (!*captured)
            *captured = std::current_exception();
    }
}

void takeFocusAway(QWidget* window) {
    if (!window)
        return;
    QPointer<QWidget> focused = window->focusWidget();
    if (!focused)
        return;

    std::exception_ptr error;
    std::exception_ptr* const outer = captured;
    captured = &error;
    if (focused->hasFocus()) {
        focused->clearFocus();
    } else {
        // The window is not the active one (hidden behind a dialog, or no window system): Qt
        // sends no focus-out then, yet the control's exit must still run. Clearing first lets a
        // control that refuses to leave (range check) take the focus back in its handler.
        focused->clearFocus();
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(focused, &out);
    }
    captured = outer;
    if (error)
        std::rethrow_exception(error);
}

} // namespace pendrec::framework
