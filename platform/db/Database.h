#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/db/DriverKind.h"

struct sqlite3;
struct pg_conn;

namespace pendrec::db {

class Query;
class Connection;

// A database component: an ordered "NAME=VALUE" parameter list and one connection, either a
// handle attached from outside (owned by whoever passed it) or a connection of its own opened
// from the list (SERVER NAME is the database file, or a postgresql:// URI for a PostgreSQL
// server; USER NAME is the login that USER returns).
class Database {
public:
    explicit Database(const QString& aliasName = QString());
    ~Database(); // closes; unregisters its alias
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& aliasName() const { return aliasName_; }
    // Registers the component under an alias name (case-insensitive) in the alias registry.
    void setAliasName(const QString& name);

    QStringList& params() { return params_; }
    const QStringList& params() const { return params_; }
    // Value of NAME in the list (case-insensitive name), empty when absent.
    QString paramValue(const QString& name) const;

    // Runs after a connection of its own has been opened (never on attach).
    void setAfterConnect(std::function<void(Database&)> handler);

    // Attaches an existing connection of the given kind; the handle stays open on detach and
    // close. Throws DbUsageError for a null handle and DbError for one that is not an open
    // connection of that kind.
    void attach(DriverKind kind, void* handle);
    void attach(sqlite3* handle) { attach(DriverKind::Sqlite, handle); }
    void attach(pg_conn* handle) { attach(DriverKind::Postgresql, handle); }
    void detach();
    bool isAttached() const;

    // Opens a connection of its own from the parameter list unless already connected, then
    // runs the after-connect handler.
    void open();
    // Closes all open datasets, then the connection (only detaches an attached handle).
    void close();
    void closeDataSets();
    bool connected() const;

    // The live connection; opens one of its own when none is attached or open.
    Connection& connection();
    // The SQLite handle, or null (no connection, or another database).
    sqlite3* handle() const;
    void* nativeHandle() const;
    DriverKind driverKind() const; // of the live connection; SQLite when there is none

    // Sets a password-protected role on the connection (see Connection::setRole).
    void setRole(const QString& role, const QString& password);

    // Datasets register themselves so that close() can close them.
    void registerDataSet(Query* q);
    void unregisterDataSet(Query* q);
    const std::vector<Query*>& dataSets() const { return dataSets_; }

private:
    QString aliasName_;
    QStringList params_;
    std::function<void(Database&)> afterConnect_;
    std::unique_ptr<Connection> connection_;
    std::vector<Query*> dataSets_;
};

// The process-wide alias registry: names compare without regard to case.
class AliasRegistry {
public:
    static void add(const QString& name, Database* db);
    static void remove(const QString& name, Database* db);
    // Throws DbError("Unknown database: NAME") when not registered.
    static Database& resolve(const QString& name);
    static Database* find(const QString& name);
};

} // namespace pendrec::db
