#pragma once

// Internal to platform/report: not part of the module's interface, may change without notice.

#include "platform/report/layout/PageSink.h"

#include <memory>

namespace pendrec::report {

class PageCache;

// Device "Screen": pages go to a page cache that the viewer shows.
class ScreenDevice : public PageSink {
public:
    explicit ScreenDevice(std::shared_ptr<PageCache> cache);
    void pageDone(const Page& page, LayoutContext& ctx) override;

private:
    std::shared_ptr<PageCache> cache_;
};

} // namespace pendrec::report
