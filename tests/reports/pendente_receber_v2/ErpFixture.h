#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct pg_conn;

namespace pendrec::db {
class Database;
}

// A generated ERP database opened the way the host opens it: ERP routines registered, the demo
// user logged in, and the connection handed to a database component under the alias
// "Data_Base", so every query of the report window runs on it.
class ErpFixture {
public:
    // The demo login's password in every database these tests generate.
    static constexpr const char* kDemoPassword = "erp-fixture-demo-password";

    // titles: size of the generated demo data; referenceDate "YYYY-MM-DD".
    explicit ErpFixture(long long titles = 300, bool unifiedChart = true,
                        const QString& referenceDate = QStringLiteral("2024-03-15"),
                        const QString& documentLabel = QString());
    // Opens a database file created elsewhere (by the host, for instance), or a PostgreSQL
    // database a postgresql:// URI names (made by kovra-erp create). On PostgreSQL, exec, scalar
    // and rows take the same SQLite texts: the quoted ERP names become PostgreSQL's own. On
    // PostgreSQL the ERP's rows show only after the role is set: rolePassword is its password.
    explicit ErpFixture(const QString& existingFile, const QString& rolePassword = QString());
    ~ErpFixture();

    sqlite3* db() const { return db_; }
    pg_conn* pg() const { return pg_; }
    QString path() const { return path_; }

    // Runs plain SQLite statements; throws on error.
    void exec(const QString& sql);
    // First column of the first row of a plain SQLite statement (null: empty optional).
    std::optional<QString> scalar(const QString& sql);
    // Every row of a plain SQLite statement, columns as text (NULL as a null QString).
    std::vector<QStringList> rows(const QString& sql);

private:
    void connect();
    void connectPg(const QString& rolePassword);

    QTemporaryDir dir_;
    QString path_;
    sqlite3* db_ = nullptr;
    pg_conn* pg_ = nullptr;
    std::unique_ptr<pendrec::db::Database> database_;
};
