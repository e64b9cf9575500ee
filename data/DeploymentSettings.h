#pragma once

#include <QString>

namespace pendrec::data {

// Settings of the deployment (database file, login, passwords): each comes from the
// environment variable of its name or, failing that, from the INI file named by
// PENDREC_SETTINGS (key of the same name, no section). Secrets read here are never logged.
class DeploymentSettings {
public:
    static QString value(const QString& name, const QString& fallback = QString());

    static QString databaseServer() { return value(QStringLiteral("PENDREC_DB_SERVER")); }
    static QString databaseUser() { return value(QStringLiteral("PENDREC_DB_USER")); }
    static QString databasePassword() { return value(QStringLiteral("PENDREC_DB_PASSWORD")); }
    static QString rolePassword() { return value(QStringLiteral("KOVRA_ROLE_PASSWORD")); }
};

} // namespace pendrec::data
