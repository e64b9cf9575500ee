#pragma once

#include <functional>

class QWidget;

namespace pendrec::framework {

// Runs a control's focus-enter or focus-exit handler. Focus changes arrive from Qt's event
// loop, so an error is normally handed to the application's error handling. While a window
// takes the focus away on purpose (takeFocusAway), the first error is kept instead and thrown
// to that caller: a failed field validation must end the action that moved the focus.
void runFocusHandler(const std::function<void()>& handler);

// Takes the focus away from the focused control of window, so that no control is active
// afterwards (unless the control refuses to give it up). The control's exit handling runs
// now; an error it raises is rethrown here.
void takeFocusAway(QWidget* window);

} // namespace pendrec::framework
