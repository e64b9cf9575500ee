#pragma once

#include <exception>

namespace pendrec::forms {

// The error kind that ends an action after its message has already been shown. The application
// object drops it: it never reaches the exception hook nor a message box.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Ends the current action silently.
[[noreturn]] void abortSilently();

} // namespace pendrec::forms
