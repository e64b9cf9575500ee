#pragma once

namespace pendrec::forms {

// Shows the hourglass for its lifetime; the previous cursor comes back when the scope ends,
// also through an exception.
class CursorGuard {
public:
    CursorGuard();
    ~CursorGuard();
    CursorGuard(const CursorGuard&) = delete;
    CursorGuard& operator=(const CursorGuard&) = delete;

private:
    bool active_ = false;
};

} // namespace pendrec::forms
