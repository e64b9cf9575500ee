#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

// Slows down guessing: after a few failed logins from one address, that address must wait
// before its next attempt is even checked, the wait doubling with each further failure up to a
// ceiling. A successful login clears the address's count.
// The addresses remembered are bounded, so that failures from ever new addresses cannot grow the
// server's memory: when the table is full, the address whose last failure is the oldest is
// forgotten first.
class LoginThrottle {
public:
    static constexpr int kFreeFailures = 3;
    static constexpr int kFirstWaitSeconds = 2;
    static constexpr int kLongestWaitSeconds = 300;
    static constexpr int kMaxAddresses = 10000;

    explicit LoginThrottle(int maxAddresses = kMaxAddresses);

    // Seconds the address must still wait; 0 when it may try now.
    int waitFor(const QString& address) const;
    void failed(const QString& address);
    void succeeded(const QString& address);

    int trackedAddresses() const { return int(records_.size()); }

private:
    struct Record {
        int failures = 0;
        QDateTime notBefore;
        quint64 lastFailure = 0; // in the order of failures
    };
    void forgetOldest();

    int maxAddresses_;
    quint64 failureCount_ = 0;
    QHash<QString, Record> records_;
};
