#pragma once

// Internal to platform/report: not part of the module's interface, may change without notice.

namespace pendrec::report {

class LayoutContext;
struct Page;

// Where a run's finished pages go: the screen's page cache, a PDF file, a printer.
class PageSink {
public:
    virtual ~PageSink();
    // pageCount is 0 when the run does not know it yet.
    virtual void pageDone(const Page& page, LayoutContext& ctx) = 0;
};

} // namespace pendrec::report
