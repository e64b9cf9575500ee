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
    };

    explicit SessionStore(qint64 idleSeconds) : idleSeconds_(idleSeconds) {}
    ~SessionStore();

    // Starts a session and returns its token (256 random bits, hex).
    QByteArray open(const QString& user, const QByteArray& password);
    // The session of a token, its idle time renewed; nullptr when unknown or idle too long.
    const Session* use(const QByteArray& token);
    void close(const QByteArray& token);
    // Ends the sessions idle too long.
    void expire();

    // 256 random bits from the system's generator, hex.
    static QByteArray randomToken();

private:
    static void forget(Session& s);

    qint64 idleSeconds_;
    QHash<QByteArray, Session> sessions_;
};
