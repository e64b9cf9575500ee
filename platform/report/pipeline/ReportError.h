#pragma once

#include <stdexcept>

namespace pendrec::report {

// Failures of the report engine: a bad layout (unknown field, unknown device), an output that
// cannot be written.
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace pendrec::report
