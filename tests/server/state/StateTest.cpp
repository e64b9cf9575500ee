// The server's in-memory state: the sessions and the login throttle.

#include "server/state/LoginThrottle.h"
#include "server/state/SessionStore.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

TEST(SessionStore, ASessionEndsWhenIdleOrClosedAndTokensDiffer) {
    // One second of idleness ends a session here, while the lifetime of 3600 seconds is far too
    // long to matter.
    SessionStore store(1, 3600);
    const QByteArray a = store.open(QStringLiteral("DEMO"), "pw");
    const QByteArray b = store.open(QStringLiteral("DEMO"), "pw");
    // The same user and password open two separate sessions, each with its own token and its own
    // `csrf` value.
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), 64);
    ASSERT_NE(store.use(a), nullptr);
    EXPECT_NE(store.use(a)->csrf, store.use(b)->csrf);
    store.close(b);
    EXPECT_EQ(store.use(b), nullptr);
    EXPECT_EQ(store.use("0000"), nullptr);
    // Longer than the idle limit, counted from the last use of `a` above. Using or closing `b`
    // does not keep `a` alive.
    QThread::msleep(1100);
    EXPECT_EQ(store.use(a), nullptr);
}

TEST(LoginThrottle, FailuresFromOneAddressMakeItWaitLongerAndASuccessClearsThem) {
    LoginThrottle t;
    const QString a = QStringLiteral("10.0.0.1"), other = QStringLiteral("10.0.0.2");
    // Runs up to one failure short of the limit, so each of these must still cost no wait. The
    // next failure is the one that starts it.
    for (int i = 1; i < LoginThrottle::kFreeFailures; ++i) {
        t.failed(a);
        EXPECT_EQ(t.waitFor(a), 0) << i;
    }
    t.failed(a);
    const int first = t.waitFor(a);
    EXPECT_GT(first, 0);
    t.failed(a);
    EXPECT_GT(t.waitFor(a), first);
    EXPECT_EQ(t.waitFor(other), 0);
    // Enough failures for a growing wait to reach its ceiling.
    for (int i = 0; i < 40; ++i)
        t.failed(a);
    EXPECT_LE(t.waitFor(a), LoginThrottle::kLongestWaitSeconds);
    t.succeeded(a);
    EXPECT_EQ(t.waitFor(a), 0);
}

TEST(LoginThrottle, RemembersABoundedNumberOfAddressesForgettingTheOldestFailureFirst) {
    // Spreads `i` over the last two parts so that each number gives a distinct address: 1000
    // becomes 10.1.3.232.
    const auto address = [](int i) {
        return QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256);
    };
    LoginThrottle t(8);
    // Far more addresses than the eight places, one failure each.
    for (int i = 0; i < 1000; ++i)
        t.failed(address(i));
    EXPECT_EQ(t.trackedAddresses(), 8);

    // A newcomer is tracked even when the table is full, and fewer new addresses than the table
    // holds do not push it out.
    const QString a = QStringLiteral("10.0.0.1");
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i)
        t.failed(a);
    EXPECT_GT(t.waitFor(a), 0);
    // Seven newcomers and `a` fill the eight places exactly, so only older addresses are pushed
    // out.
    for (int i = 2000; i < 2007; ++i)
        t.failed(address(i));
    EXPECT_GT(t.waitFor(a), 0);
    EXPECT_EQ(t.trackedAddresses(), 8);
    // One more and its failure is the oldest.
    t.failed(address(2007));
    // Being forgotten also drops the wait, as if the address had never failed.
    EXPECT_EQ(t.waitFor(a), 0);
}

} // namespace

namespace {

TEST(SessionStore, ASessionEndsAtItsLifetimeHoweverMuchItIsUsed) {
    // The limits are the other way round from the first session test: idleness cannot end this
    // session, only its one-second lifetime can.
    SessionStore store(3600, 1);
    const QByteArray a = store.open(QStringLiteral("DEMO"), "pw");
    // The uses fall at about 0, 200 and 400 ms, all within the lifetime. With the last sleep the
    // session is about 1100 ms old, although it was used only about 700 ms before.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(store.use(a), nullptr) << i;
        QThread::msleep(200);
    }
    QThread::msleep(500);
    EXPECT_EQ(store.use(a), nullptr);
}

} // namespace
