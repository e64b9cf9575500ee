/*
 * Failures and a UTC retry time are kept per address in memory; waitFor() only reads them,
 * failed() and succeeded() change them.
 */
#include "tools/server/LoginThrottle.h"

#include <algorithm>

int LoginThrottle::waitFor(const QString& address) const {
    const auto it = records_.constFind(address);
    if (it == records_.constEnd() || !it->notBefore.isValid())
        return 0;
    const qint64 ms = QDateTime::currentDateTimeUtc().msecsTo(it->notBefore);
    // Rounds up, so 1 ms left still gives 1, not 0.
    return ms <= 0 ? 0 : int((ms + 999) / 1000);
}

void LoginThrottle::failed(const QString& address) {
    Record& r = records_[address];
    ++r.failures;
    if (r.failures < kFreeFailures)
        return;
    // The third failure gives 2 s, the fourth 4 s, the eleventh 300 s; capping at 16 keeps the
    // shift from overflowing.
    const int doublings = std::min(r.failures - kFreeFailures, 16);
    const int wait = std::min(kLongestWaitSeconds, kFirstWaitSeconds << doublings);
    r.notBefore = QDateTime::currentDateTimeUtc().addSecs(wait);
}

void LoginThrottle::succeeded(const QString& address) {
    records_.remove(address);
}
