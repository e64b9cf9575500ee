#include "platform/report/ScreenDevice_p.h"

#include "platform/report/LayoutContext_p.h"
#include "platform/report/PageCache.h"

namespace pendrec::report {

ScreenDevice::ScreenDevice(std::shared_ptr<PageCache> cache) : cache_(std::move(cache)) {}

void ScreenDevice::pageDone(const Page& page, LayoutContext& ctx) {
    // Same dedup order as the context's table, so image ids stay valid in the cache.
    for (const QImage& img : ctx.images())
        cache_->addImage(img);
    cache_->append(page);
}

} // namespace pendrec::report
