#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

struct sqlite3;

// A small generated demo database shared by the tests of one process, and a connection to it
// set up as the host's would be (routines, login, national settings, company 1).
class DemoDatabase {
public:
    static constexpr const char* kRolePassword = "ROLEPASSW0RDF0RTESTS123456789";
    static constexpr const char* kUser = "DEMO";
    static constexpr const char* kPassword = "demo-db-test-password";

    // Creates the file on first use (a few hundred titles).
    static QString path();

    DemoDatabase();
    ~DemoDatabase();
    sqlite3* handle() const { return db_; }

    // Direct SQL, independent of the library's engine: the first row's values (empty when no
    // row). Arguments are bound in order.
    QVariantList row(const char* sql, const QVariantList& args = {}) const;
    QVariant value(const char* sql, const QVariantList& args = {}) const;
    void exec(const char* sql, const QVariantList& args = {}) const;

private:
    sqlite3* db_ = nullptr;
};
