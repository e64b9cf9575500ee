#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>

// The logged-in browsers: a random token (the cookie) per session, its user, its form token
// and the password each report run logs in with. Kept in memory only: a restarted server
// forgets every session, and a session's password is overwritten when it ends.
class SessionStore {
public:
    struct Session {
        QString user;
        QByteArray password;
        QByteArray csrf; // the hidden form field every POST must carry
        QDateTime lastUse;
        QDateTime opened;
    };

    // A session ends when unused for `idleSeconds`, and `lifetimeSeconds` after it was opened
    // however much it is used.
    SessionStore(qint64 idleSeconds, qint64 lifetimeSeconds)
        : idleSeconds_(idleSeconds), lifetimeSeconds_(lifetimeSeconds) {}
    ~SessionStore();

    // Starts a session and returns its token (256 random bits, hex).
    QByteArray open(const QString& user, const QByteArray& password);
    // The session of a token, its idle time renewed; nullptr when unknown, idle too long or past
    // its lifetime.
    const Session* use(const QByteArray& token);
    void close(const QByteArray& token);
    // Ends the sessions idle too long or past their lifetime.
    void expire();

    // 256 random bits from the system's generator, hex.
    static QByteArray randomToken();

private:
    static void forget(Session& s);
    bool over(const Session& s, const QDateTime& now) const;

    qint64 idleSeconds_;
    qint64 lifetimeSeconds_;
    QHash<QByteArray, Session> sessions_;
};
