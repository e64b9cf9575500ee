/*
 * Counts failed logins per address and works out how long each must wait. A caller asks waitFor()
 * before checking a password and then reports the outcome with failed() or succeeded(); nothing
 * here blocks or sleeps.
 */
#include "server/state/LoginThrottle.h"

#include <algorithm>

LoginThrottle::LoginThrottle(int maxAddresses) : maxAddresses_(std::max(1, maxAddresses)) {}

int LoginThrottle::waitFor(const QString& address) const {
    const auto it = records_.constFind(address);
    if (it == records_.constEnd() || !it->notBefore.isValid())
        return 0;
    const qint64 ms = QDateTime::currentDateTimeUtc().msecsTo(it->notBefore);
    // Rounded up, so 1 ms left still counts as 1 second and not as 0, which would mean go ahead.
    return ms <= 0 ? 0 : int((ms + 999) / 1000);
}

void LoginThrottle::failed(const QString& address) {
    if (!records_.contains(address) && records_.size() >= maxAddresses_)
        forgetOldest();
    Record& r = records_[address];
    ++r.failures;
    r.lastFailure = ++failureCount_;
    if (r.failures < kFreeFailures)
        return;
    // The third failure waits 2 s, the fourth 4 s, the tenth 256 s; the eleventh would wait 512 s
    // and gets 300. The limit of 16 keeps the shift within an int.
    const int doublings = std::min(r.failures - kFreeFailures, 16);
    const int wait = std::min(kLongestWaitSeconds, kFirstWaitSeconds << doublings);
    r.notBefore = QDateTime::currentDateTimeUtc().addSecs(wait);
}

void LoginThrottle::succeeded(const QString& address) {
    records_.remove(address);
}

// A linear scan: it runs only when a new address fails while the table is full.
void LoginThrottle::forgetOldest() {
    auto oldest = records_.begin();
    for (auto it = records_.begin(); it != records_.end(); ++it)
        if (it->lastFailure < oldest->lastFailure)
            oldest = it;
    if (oldest != records_.end())
        records_.erase(oldest);
}
