/*
 * Ends an action by throwing Abort, which Application::handleException() drops without a message.
 */
#include "platform/forms/Abort.h"

namespace pendrec::forms {

void abortSilently() {
    throw Abort();
}

} // namespace pendrec::forms
