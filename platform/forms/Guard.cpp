/*
 * Turns whatever a handler throws into a call to the application object and a false return value.
 */
#include "platform/forms/Guard.h"

#include "platform/forms/Application.h"

namespace pendrec::forms {

bool runGuarded(const std::function<void()>& handler) noexcept {
    try {
        handler();
        return true;
    } catch (...) {
        Application::instance().handleException(std::current_exception());
        return false;
    }
}

} // namespace pendrec::forms
