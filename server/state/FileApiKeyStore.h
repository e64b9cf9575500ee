#pragma once

#include "server/state/ApiKeyStore.h"

#include <QHash>

// The access keys in one JSON file (owner-only, replaced whole on each change), so that keys
// outlive a restart of the server.
class FileApiKeyStore : public ApiKeyStore {
public:
    // Reads the file when it exists; makes its folder (0700) when it does not. Throws
    // std::runtime_error when it exists but cannot be read or is not a file of this user.
    explicit FileApiKeyStore(QString path);

    void add(const ApiKey& key) override;
    std::optional<ApiKey> find(const QString& id) const override;
    QList<ApiKey> keysOf(const QString& user) const override;
    bool revoke(const QString& id, const QString& user, const QDateTime& when) override;

private:
    void save() const;

    QString path_;
    QHash<QString, ApiKey> keys_;
};
