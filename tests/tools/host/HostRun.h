#pragma once

// pendrec-host run as a scheduler runs it: a fresh process on a demo database of the test's own,
// its exit status and standard error kept.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

namespace host_run {

extern const char* const kRole;
extern const char* const kPassword;

// A demo database (300 titles of seed 11 at 2024-03-15) made once per test program.
const QString& demoDb();
// First column of the first row, straight from SQLite.
QString sql(const QString& text);

struct Result {
    int status = -1; // -1: it did not end in time, or it crashed
    QString errors;
    QString output;
    // The "pendrec-host: message: " lines, in order.
    QStringList messages() const;
    // The last non-empty line of standard error.
    QString lastLine() const;
};

struct Invocation {
    QStringList arguments; // after --db and --plugin
    const char* user = "DEMO";
    QString database;                 // demoDb() when empty
    QStringList environment;          // NAME=VALUE, added to the host's
    QString program;                  // a wrapper to run the host through ("$@" is the host)
    QStringList wrapperArguments;     // the wrapper's own arguments, before the host
    std::function<void()> childSetup; // runs in the child before the host starts
};

// The host's environment: role and demo login settings, offscreen windows.
QProcessEnvironment environment(const char* user = "DEMO");
// The host's arguments before the run's own: the database and the plug-in.
QStringList baseArguments(const QString& database = QString());

Result run(const Invocation& r);
// Writes `script` (bytes as given) to a file in `folder` and runs it; `extra` follows --script.
Result runScript(const QByteArray& script, const QString& folder, const QStringList& extra = {},
                 const char* user = "DEMO");

// The text of a PDF file (pdftotext).
QString pdfText(const QString& pdf);
QByteArray digest(const QString& file);
QStringList filesIn(const QString& folder);

} // namespace host_run
