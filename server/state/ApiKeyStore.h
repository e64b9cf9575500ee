#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// One access key of the API, as it is kept: never the key itself, only its hash.
struct ApiKey {
    QString id; // public part of the key, 16 hex digits
    QString user;
    QString name;
    QDateTime created;
    QDateTime expires;
    QDateTime revoked; // invalid while the key is in force
    QByteArray hash;   // SHA-256 of the key's secret part, hex

    bool inForce(const QDateTime& now) const { return !revoked.isValid() && now < expires; }
};

// Where the access keys live. The server's state store takes them over behind this interface;
// until then FileApiKeyStore keeps them in a file of the server's private folder.
class ApiKeyStore {
public:
    virtual ~ApiKeyStore() = default;
    virtual void add(const ApiKey& key) = 0;
    virtual std::optional<ApiKey> find(const QString& id) const = 0;
    // The user's keys, newest first.
    virtual QList<ApiKey> keysOf(const QString& user) const = 0;
    // Marks the user's key revoked at `when`; false when the user has no such key in force.
    virtual bool revoke(const QString& id, const QString& user, const QDateTime& when) = 0;
};
