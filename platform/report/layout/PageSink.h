#pragma once

// Internal to platform/report: not part of the module's interface, may change without notice.

namespace pendrec::report {

class LayoutContext;
struct OutlineNode;
struct Page;

// Where a run's finished pages go: the screen's page cache, a PDF file, a printer.
class PageSink {
public:
    virtual ~PageSink();
    // pageCount is 0 when the run does not know it yet.
    virtual void pageDone(const Page& page, LayoutContext& ctx) = 0;
    // An outline node, as the run makes it (its page is the one being laid out or an earlier
    // one). True when the sink has taken it for good: the run then keeps no copy, so a long
    // report does not hold its whole outline in memory.
    virtual bool outlineNode(const OutlineNode& node);
};

} // namespace pendrec::report
