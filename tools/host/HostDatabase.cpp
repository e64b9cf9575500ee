#include "tools/host/HostDatabase.h"

#include "erp/KovraErp.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

// A user name is no secret: the demo's own stays the default.
QString demoUser() {
    const QString v = qEnvironmentVariable("KOVRA_DEMO_USER");
    return v.isEmpty() ? QStringLiteral("DEMO") : v;
}

} // namespace

HostDatabase::HostDatabase(const Options& options) : options_(options) {}

QString HostDatabase::missingPasswordMessage() {
    if (!qEnvironmentVariableIsEmpty("KOVRA_DEMO_PASSWORD"))
        return QString();
    return QStringLiteral("KOVRA_DEMO_PASSWORD is not set: it is the password of the demo login "
                          "(KOVRA_DEMO_USER, default DEMO); set it in the environment, as "
                          "scripts/run-demo does from scripts/demo-settings.env");
}

HostDatabase::~HostDatabase() {
    if (db_)
        sqlite3_close(db_);
}

bool HostDatabase::ensureCreated() {
    if (QFileInfo::exists(options_.path))
        return false;
    const QString dir = QFileInfo(options_.path).absolutePath();
    QDir().mkpath(dir);
    kovra::createDemoDatabase(QFile::encodeName(options_.path).toStdString(), options_.titles, 1);
    return true;
}

void HostDatabase::exec(const char* sql, const QStringList& args) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
        const std::string msg = sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        throw std::runtime_error(msg);
    }
    for (int i = 0; i < args.size(); ++i)
        sqlite3_bind_text(st, i + 1, args[i].toUtf8().constData(), -1, SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        const std::string msg = sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        throw std::runtime_error(msg);
    }
    sqlite3_finalize(st);
}

void HostDatabase::open() {
    if (sqlite3_open_v2(QFile::encodeName(options_.path).constData(), &db_, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + options_.path.toStdString() + ": " +
                                 (db_ ? sqlite3_errmsg(db_) : "out of memory"));
    if (kovra::registerRoutines(db_) != SQLITE_OK)
        throw std::runtime_error(std::string("cannot register the ERP routines: ") +
                                 sqlite3_errmsg(db_));
    const QString password = qEnvironmentVariable("KOVRA_DEMO_PASSWORD");
    if (password.isEmpty())
        throw std::runtime_error(missingPasswordMessage().toStdString());
    exec("SELECT \"SYS.LOGIN\"(?, ?)", {demoUser(), password});
    const QString role = qEnvironmentVariable("KOVRA_ROLE_PASSWORD");
    if (!role.isEmpty())
        exec("SELECT \"SYS.SET_ROLE\"('KOVRA_USER', ?)", {role});
    exec("SELECT \"KOVRA.SET_NLS_PARAMETERS\"()");
    exec("SELECT \"KOVRA.PKG_KOVRA.SET_EMPRESA\"(CAST(? AS REAL))",
         {QString::number(options_.company)});
}

void HostDatabase::writeSessionRows() {
    const QString user = demoUser();
    // The password is not written: the plug-in works over this connection and never logs in
    // itself, and the table is readable by every session.
    const QStringList rows[] = {
        {QStringLiteral("*BDE*SERVER NAME"), QFileInfo(options_.path).absoluteFilePath()},
        {QStringLiteral("*BDE*USER NAME"), user},
        {QStringLiteral("*BDE*LANGUAGE"), QString::number(options_.language)},
        {QStringLiteral("*BDE*DEFAULT COMPANY"), QString::number(options_.company)},
    };
    int order = 1;
    for (const QStringList& row : rows)
        exec("INSERT INTO \"KOVRA.KOVRA_SESSION\" (NAME, C_VALUE, N_VALUE) VALUES (?, ?, ?)",
             {row[0], row[1], QString::number(order++)});
}
