#include "DemoDatabase.h"

#include "erp/sqlite/KovraErp.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdexcept>

namespace {

void bind(sqlite3_stmt* st, const QVariantList& args) {
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& a = args[i];
        switch (a.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            sqlite3_bind_int64(st, i + 1, a.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(st, i + 1, a.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = a.toByteArray();
            sqlite3_bind_blob(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            if (a.isNull())
                sqlite3_bind_null(st, i + 1);
            else
                sqlite3_bind_text(st, i + 1, a.toString().toUtf8().constData(), -1,
                                  SQLITE_TRANSIENT);
        }
    }
}

QVariant column(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)),
                                   sqlite3_column_bytes(st, i)));
    default:
        return QVariant();
    }
}

} // namespace

QString DemoDatabase::path() {
    static QTemporaryDir* dir = new QTemporaryDir();
    static QString file = [] {
        const QString p = dir->filePath(QStringLiteral("demo.db"));
        kovra::DemoOptions options;
        options.rolePassword = kRolePassword;
        options.demoUser = kUser;
        options.demoPassword = kPassword;
        kovra::createDemoDatabase(p.toStdString(), 400, 7, options);
        return p;
    }();
    return file;
}

DemoDatabase::DemoDatabase() {
    if (sqlite3_open_v2(path().toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error("cannot open the demo database");
    if (kovra::registerRoutines(db_) != SQLITE_OK)
        throw std::runtime_error("cannot register the ERP routines");
    exec("SELECT \"SYS.LOGIN\"(?, ?)",
         {QString::fromLatin1(kUser), QString::fromLatin1(kPassword)});
    exec("SELECT \"SYS.SET_ROLE\"('KOVRA_USER', ?)", {QString::fromLatin1(kRolePassword)});
    exec("SELECT \"KOVRA.SET_NLS_PARAMETERS\"()");
    exec("SELECT \"KOVRA.PKG_KOVRA.SET_EMPRESA\"(1)");
}

DemoDatabase::~DemoDatabase() {
    sqlite3_close(db_);
}

QVariantList DemoDatabase::row(const char* sql, const QVariantList& args) const {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
        const std::string msg = sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        throw std::runtime_error(msg + " in " + sql);
    }
    bind(st, args);
    QVariantList values;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            values << column(st, i);
    else if (rc != SQLITE_DONE) {
        const std::string msg = sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        throw std::runtime_error(msg + " in " + sql);
    }
    sqlite3_finalize(st);
    return values;
}

QVariant DemoDatabase::value(const char* sql, const QVariantList& args) const {
    const QVariantList r = row(sql, args);
    return r.isEmpty() ? QVariant() : r.first();
}

void DemoDatabase::exec(const char* sql, const QVariantList& args) const {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
        const std::string msg = sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        throw std::runtime_error(msg + " in " + sql);
    }
    bind(st, args);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    const std::string msg = sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(msg + " in " + sql);
}
