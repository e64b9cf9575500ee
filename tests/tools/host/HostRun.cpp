/*
 * Builds the demo database on first use and runs the host program against it as a child process,
 * handing back exit status, standard error and standard output. A run takes its settings from
 * environment() and its leading arguments from baseArguments(), then adds what the Invocation asks
 * for; runScript() is a run whose script is first written to disk. The database is shared by the
 * whole test program, and sql() opens it read-only.
 */
#include "HostRun.h"

#include "erp/sqlite/KovraErp.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace host_run {

// Both passwords go into the database when it is created and into the host's environment, so the
// two uses must stay the same for the login to work.
const char* const kRole = "script-host-role-password";
const char* const kPassword = "script-host-demo-password";

const QString& demoDb() {
    // Declared before path, so it exists when the lambda runs, and it lives until the program
    // ends, when the folder is removed with the database.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("demo.db"));
        kovra::DemoOptions options;
        options.rolePassword = kRole;
        options.demoPassword = kPassword;
        options.referenceDate = "2024-03-15";
        kovra::createDemoDatabase(p.toStdString(), 300, 11, options);
        return p;
    }();
    return path;
}

// An SQL error, no row, a NULL and an empty text all give an empty string and fail the calling
// test, which still carries on. Use it for queries that must have a value.
QString sql(const QString& text) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(demoDb().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    QString out;
    if (sqlite3_prepare_v2(db, text.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // The column's text belongs to the statement, so it has been copied into out by now.
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_FALSE(out.isEmpty()) << text.toStdString();
    return out;
}

QStringList Result::messages() const {
    QStringList out;
    const QString prefix = QStringLiteral("pendrec-host: message: ");
    for (const QString& l : errors.split(QLatin1Char('\n')))
        if (l.startsWith(prefix))
            out << l.mid(prefix.size());
    return out;
}

QString Result::lastLine() const {
    // Output normally ends in a newline, which would otherwise leave an empty last piece: "a\nb\n"
    // gives "b".
    const QStringList lines = errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.constLast();
}

QProcessEnvironment environment(const char* user) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KOVRA_ROLE_PASSWORD"), QString::fromLatin1(kRole));
    env.insert(QStringLiteral("KOVRA_DEMO_USER"), QString::fromLatin1(user));
    env.insert(QStringLiteral("KOVRA_DEMO_PASSWORD"), QString::fromLatin1(kPassword));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

QStringList baseArguments(const QString& database) {
    return {QStringLiteral("--db"), database.isEmpty() ? demoDb() : database,
            QStringLiteral("--plugin"), QStringLiteral(PENDREC_PLUGIN)};
}

Result run(const Invocation& r) {
    QProcess host;
    QProcessEnvironment env = environment(r.user);
    for (const QString& setting : r.environment) {
        // Splits at the first '=', so A=b=c sets A to "b=c". Both "NAME" and "NAME=" remove the
        // variable from the host's environment.
        const int eq = setting.indexOf(QLatin1Char('='));
        if (eq < 0 || setting.mid(eq + 1).isEmpty())
            env.remove(setting.left(eq < 0 ? setting.size() : eq));
        else
            env.insert(setting.left(eq), setting.mid(eq + 1));
    }
    host.setProcessEnvironment(env);
    // Has to be set before start(), as it runs in the child between fork and exec.
    if (r.childSetup)
        host.setChildProcessModifier(r.childSetup);
    const QStringList arguments = baseArguments(r.database) + r.arguments;
    if (r.program.isEmpty())
        host.start(QStringLiteral(PENDREC_HOST), arguments);
    else
        host.start(r.program,
                   r.wrapperArguments + QStringList{QStringLiteral(PENDREC_HOST)} + arguments);
    Result out;
    // Also false when the program could not be started, so that case gives the same text and the
    // default status of -1.
    if (!host.waitForFinished(120000)) {
        host.kill();
        host.waitForFinished();
        out.errors = QStringLiteral("the host did not finish");
        return out;
    }
    // exitCode() means nothing after a crash, so a crash is told apart by -1.
    out.status = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    out.errors = QString::fromLocal8Bit(host.readAllStandardError());
    out.output = QString::fromLocal8Bit(host.readAllStandardOutput());
    return out;
}

Result runScript(const QByteArray& script, const QString& folder, const QStringList& extra,
                 const char* user) {
    const QString file = QDir(folder).filePath(QStringLiteral("script.txt"));
    QFile f(file);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(script);
    // Closing flushes the bytes to disk before the host opens the file.
    f.close();
    Invocation r;
    r.arguments = QStringList{QStringLiteral("--script"), file} + extra;
    r.user = user;
    return run(r);
}

QString pdfText(const QString& pdf) {
    QProcess text;
    // The "-" makes pdftotext write to standard output instead of a file beside the PDF.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// An unreadable or missing file gives an empty array, while an empty file still gives a 32-byte
// hash.
QByteArray digest(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QStringList filesIn(const QString& folder) {
    // Hidden and system entries are included so that a leftover temporary file shows up;
    // subfolders are not listed or entered.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace host_run
