#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

// Slows down guessing: after a few failed logins from one address, that address must wait
// before its next attempt is even checked, the wait doubling with each further failure up to a
// ceiling. A successful login clears the address's count.
class LoginThrottle {
public:
    static constexpr int kFreeFailures = 3;
    static constexpr int kFirstWaitSeconds = 2;
    static constexpr int kLongestWaitSeconds = 300;

    // Seconds the address must still wait; 0 when it may try now.
    int waitFor(const QString& address) const;
    void failed(const QString& address);
    void succeeded(const QString& address);

private:
    struct Record {
        int failures = 0;
        QDateTime notBefore;
    };
    QHash<QString, Record> records_;
};
