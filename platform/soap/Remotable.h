#pragma once

// Root of everything a data object can own: nested data objects and the date-time and decimal
// value objects. Counts its live instances, so that ownership faults show as a count that does
// not return to where it was.

namespace pendrec::soap {

class Remotable {
public:
    Remotable();
    Remotable(const Remotable&) = delete;
    Remotable& operator=(const Remotable&) = delete;
    virtual ~Remotable();

    static long liveCount();
};

} // namespace pendrec::soap
