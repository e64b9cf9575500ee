/*
 * Keeps one atomic count of live instances, raised on construction and lowered on destruction.
 */
#include "platform/soap/Remotable.h"

#include <atomic>

namespace pendrec::soap {

namespace {

std::atomic<long> g_live{0};

} // namespace

Remotable::Remotable() {
    ++g_live;
}

Remotable::~Remotable() {
    --g_live;
}

long Remotable::liveCount() {
    return g_live.load();
}

} // namespace pendrec::soap
