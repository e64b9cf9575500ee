#pragma once

#include "server/state/ApiKeyStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// Making and checking access keys. A key is "pdk_ID.SECRET": the ID finds the stored record,
// the secret (256 random bits) is checked against its SHA-256. A hash without salt or slow
// derivation is enough for a secret that random; it is never stored or logged in the clear.
class ApiKeys {
public:
    static constexpr int kLongestLifeDays = 365;
    static constexpr int kLongestName = 64;

    struct Issued {
        ApiKey key;
        QByteArray secret; // the whole key, to be shown once
    };

    explicit ApiKeys(ApiKeyStore& store) : store_(store) {}

    // A new key of `user`, valid for `days` (1 to kLongestLifeDays) from `now`.
    Issued issue(const QString& user, const QString& name, int days, const QDateTime& now);
    // The user a bearer key belongs to, when it is a key in force at `now`; nullopt for an
    // unknown, wrong, revoked or expired key alike.
    std::optional<QString> userOf(const QByteArray& bearer, const QDateTime& now) const;

    ApiKeyStore& store() { return store_; }

private:
    ApiKeyStore& store_;
};
