#include "ErpFixture.h"

#include "erp/KovraErp.h"
#include "erp/SqliteExec.h"
#include "platform/db/Database.h"

#include <sqlite3.h>
#include <stdexcept>

ErpFixture::ErpFixture(long long titles, bool unifiedChart, const QString& referenceDate,
                       const QString& documentLabel) {
    path_ = dir_.filePath(QStringLiteral("erp.db"));
    kovra::DemoOptions options;
    options.rolePassword = "role-secret";
    options.demoPassword = kDemoPassword;
    options.unifiedChartOfAccounts = unifiedChart;
    options.referenceDate = referenceDate.toStdString();
    options.documentLabel = documentLabel.toStdString();
    kovra::createDemoDatabase(path_.toStdString(), titles, 20240315, options);
    connect();
}

ErpFixture::ErpFixture(const QString& existingFile) : path_(existingFile) {
    connect();
}

void ErpFixture::connect() {
    if (sqlite3_open(path_.toUtf8().constData(), &db_) != SQLITE_OK)
        throw std::runtime_error("cannot open the demo database");
    kovra::registerRoutines(db_);
    exec(QStringLiteral("SELECT \"SYS.LOGIN\"('DEMO', '%1')")
             .arg(QString::fromLatin1(kDemoPassword)));
    database_ = std::make_unique<pendrec::db::Database>(QStringLiteral("Data_Base"));
    database_->attach(db_);
}

ErpFixture::~ErpFixture() {
    database_.reset();
    sqlite3_close(db_);
}

void ErpFixture::exec(const QString& sql) {
    kovra::execOrThrow(db_, sql.toStdString());
}

std::vector<QStringList> ErpFixture::rows(const QString& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql.toStdString());
    std::vector<QStringList> out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            if (sqlite3_column_type(st, i) == SQLITE_NULL)
                row << QString();
            else
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        }
        out.push_back(row);
    }
    const std::string err = sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(err + " in: " + sql.toStdString());
    return out;
}

std::optional<QString> ErpFixture::scalar(const QString& sql) {
    const auto r = rows(sql);
    if (r.empty() || r.front().isEmpty() || r.front().front().isNull())
        return std::nullopt;
    return r.front().front();
}
