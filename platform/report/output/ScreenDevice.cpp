#include "platform/report/output/ScreenDevice.h"

#include "platform/report/model/LayoutContext.h"
#include "platform/report/output/PageCache.h"

namespace pendrec::report {

ScreenDevice::ScreenDevice(std::shared_ptr<PageCache> cache) : cache_(std::move(cache)) {}

void ScreenDevice::pageDone(const Page& page, LayoutContext& ctx) {
    // Same dedup order as the context's table, so image ids stay valid in the cache.
    for (const QImage& img : ctx.images())
        cache_->addImage(img);
    cache_->append(page);
}

} // namespace pendrec::report
