/*
 * Gives tests one demo ERP database to query, held in a SQLite file or on a PostgreSQL server. One
 * constructor creates a fresh file, the other opens what it is given, and both log in before the
 * fixture is used. From then on pg_ decides the route: exec() and rows() go to the server when it
 * is set and to db_ otherwise, and scalar() builds on rows(). Queries use the quoted SQLite names,
 * which postgresText() rewrites for the server.
 */
#include "ErpFixture.h"

#include "erp/sqlite/KovraErp.h"
#include "erp/sqlite/SqliteExec.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"

#include <QRegularExpression>
#include <postgresql/libpq-fe.h>
#include <sqlite3.h>
#include <stdexcept>

namespace {
// "KOVRA_FIN.PKG_X.ROUTINE" (a quoted SQLite name) -> kovra_fin.pkg_x$routine.
QString postgresText(QString sql) {
    // Matches only quoted upper-case names that start with KOVRA or SYS and contain a dot, so
    // other quoted identifiers keep their quotes and case.
    static const QRegularExpression name(
        QStringLiteral("\"((?:KOVRA|SYS)[A-Z0-9_]*(?:\\.[A-Z0-9_]+)+)\""));
    QRegularExpressionMatch m;
    qsizetype from = 0;
    while ((m = name.match(sql, from)).hasMatch()) {
        QString n = m.captured(1).toLower();
        // With two dots the last one separates package and routine and becomes a dollar sign;
        // "SYS.LOGIN" has one dot and turns into sys.login.
        if (n.count(QLatin1Char('.')) >= 2)
            n[n.lastIndexOf(QLatin1Char('.'))] = QLatin1Char('$');
        sql.replace(m.capturedStart(), m.capturedLength(), n);
        // Continues after the new text, which is two characters shorter than the match because the
        // quotes are gone.
        from = m.capturedStart() + n.size();
    }
    return sql;
}
} // namespace

ErpFixture::ErpFixture(long long titles, bool unifiedChart, const QString& referenceDate,
                       const QString& documentLabel) {
    path_ = dir_.filePath(QStringLiteral("erp.db"));
    kovra::DemoOptions options;
    options.rolePassword = "role-secret";
    options.demoPassword = kDemoPassword;
    options.unifiedChartOfAccounts = unifiedChart;
    options.referenceDate = referenceDate.toStdString();
    options.documentLabel = documentLabel.toStdString();
    // The file has to be complete before connect() opens it and logs in with the same demo
    // password.
    kovra::createDemoDatabase(path_.toStdString(), titles, 20240315, options);
    connect();
}

ErpFixture::ErpFixture(const QString& existingFile, const QString& rolePassword)
    : path_(existingFile) {
    if (path_.startsWith(QLatin1String("postgresql://")))
        connectPg(rolePassword);
    else
        connect();
}

void ErpFixture::connectPg(const QString& rolePassword) {
    pg_ = PQconnectdb(path_.toUtf8().constData());
    // PQconnectdb hands back a connection object even when it fails, so the status must be
    // checked, and the error text is read from that object.
    if (PQstatus(pg_) != CONNECTION_OK)
        throw std::runtime_error(std::string("cannot connect: ") + PQerrorMessage(pg_));
    database_ = std::make_unique<pendrec::db::Database>(QStringLiteral("Data_Base"));
    database_->attach(pg_);
    // The driver proves each password against the server's challenge: none is sent.
    database_->connection().login(QStringLiteral("DEMO"), QString::fromLatin1(kDemoPassword));
    // An empty role password leaves the role unset.
    if (!rolePassword.isEmpty())
        database_->setRole(QStringLiteral("KOVRA_USER"), rolePassword);
}

void ErpFixture::connect() {
    if (sqlite3_open(path_.toUtf8().constData(), &db_) != SQLITE_OK)
        throw std::runtime_error("cannot open the demo database");
    // The login below calls "SYS.LOGIN" as an SQL function, so the routines must be registered on
    // this handle first.
    kovra::registerRoutines(db_);
    exec(QStringLiteral("SELECT \"SYS.LOGIN\"('DEMO', '%1')")
             .arg(QString::fromLatin1(kDemoPassword)));
    database_ = std::make_unique<pendrec::db::Database>(QStringLiteral("Data_Base"));
    database_->attach(db_);
}

ErpFixture::~ErpFixture() {
    // Database works on the raw handles and must go before they are closed. Both close functions
    // accept null, so the unused one needs no test.
    database_.reset();
    sqlite3_close(db_);
    PQfinish(pg_);
}

void ErpFixture::exec(const QString& sql) {
    if (pg_) {
        // rows() translates the names and throws on errors; its result is dropped.
        rows(sql);
        return;
    }
    kovra::execOrThrow(db_, sql.toStdString());
}

std::vector<QStringList> ErpFixture::rows(const QString& sql) {
    if (pg_) {
        PGresult* r = PQexec(pg_, postgresText(sql).toUtf8().constData());
        const ExecStatusType st = PQresultStatus(r);
        std::vector<QStringList> out;
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
            // The message belongs to the result, so it is copied before PQclear frees it.
            const std::string err = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error(err + " in: " + postgresText(sql).toStdString());
        }
        for (int i = 0; i < PQntuples(r); ++i) {
            QStringList row;
            for (int c = 0; c < PQnfields(r); ++c)
                row << (PQgetisnull(r, i, c) ? QString() : QString::fromUtf8(PQgetvalue(r, i, c)));
            out.push_back(row);
        }
        PQclear(r);
        return out;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql.toStdString());
    std::vector<QStringList> out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            // The type is asked first because reading the text may convert the column. NULL
            // becomes a null QString and empty text an empty one, a difference scalar() relies on.
            if (sqlite3_column_type(st, i) == SQLITE_NULL)
                row << QString();
            else
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        }
        out.push_back(row);
    }
    // Copied before the finalize, which then releases the statement whether or not the loop ended
    // in an error.
    const std::string err = sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(err + " in: " + sql.toStdString());
    return out;
}

std::optional<QString> ErpFixture::scalar(const QString& sql) {
    const auto r = rows(sql);
    // No row and SQL NULL both give nullopt, while an empty text is returned as a value.
    if (r.empty() || r.front().isEmpty() || r.front().front().isNull())
        return std::nullopt;
    return r.front().front();
}
