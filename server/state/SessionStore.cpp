/*
 * Keeps sessions in a hash table keyed by token, with two limits checked by over(): time since the
 * last use and time since the login. use() checks them on each access and expire() sweeps sessions
 * nobody asks for again. Every path that ends a session calls forget() before the entry goes.
 */
#include "server/state/SessionStore.h"

#include <QRandomGenerator>

SessionStore::~SessionStore() {
    for (Session& s : sessions_)
        forget(s);
}

QByteArray SessionStore::randomToken() {
    // Eight words of 32 bits make 256 bits, or 64 hex digits.
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

QByteArray SessionStore::open(const QString& user, const QByteArray& password) {
    const QByteArray token = randomToken();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    sessions_.insert(token, Session{user, password, randomToken(), now, now});
    return token;
}

const SessionStore::Session* SessionStore::use(const QByteArray& token) {
    auto it = sessions_.find(token);
    if (it == sessions_.end())
        return nullptr;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (over(*it, now)) {
        forget(*it);
        sessions_.erase(it);
        return nullptr;
    }
    it->lastUse = now;
    // Points into the table, so it must not be kept across a call that adds or removes sessions.
    return &*it;
}

void SessionStore::close(const QByteArray& token) {
    auto it = sessions_.find(token);
    if (it == sessions_.end())
        return;
    forget(*it);
    sessions_.erase(it);
}

void SessionStore::expire() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (over(*it, now)) {
            forget(*it);
            // erase() returns the next entry, so only the other branch advances.
            it = sessions_.erase(it);
        } else {
            ++it;
        }
    }
}

bool SessionStore::over(const Session& s, const QDateTime& now) const {
    return s.lastUse.secsTo(now) >= idleSeconds_ || s.opened.secsTo(now) >= lifetimeSeconds_;
}

void SessionStore::forget(Session& s) {
    // Overwritten first, since clear() alone would let the buffer go with its bytes unchanged.
    s.password.fill('\0');
    s.password.clear();
}
