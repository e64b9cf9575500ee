// pendrec-host: a stand-in for the ERP program that hosts the report plug-in.
//
//   pendrec-host [--db FILE] [--language N] [--company N] [--titles N] [--nonmodal]
//                [--plugin PATH] [--ctb-online N]
//   pendrec-host --db FILE --pdf OUT.pdf [--drill] [--set NAME=VALUE]... [--check NAME]...
//                [--uncheck NAME]...
//   pendrec-host --db FILE --print QUEUE [--copies N] [--set NAME=VALUE]... [--check NAME]...
//                [--uncheck NAME]...
//   pendrec-host --db FILE --script FILE [--pdf OUT.pdf]
//   pendrec-host --db FILE --xlsx OUT.xlsx [--xlsx-fields] [--set NAME=VALUE]...
//                [--check NAME]... [--uncheck NAME]...
//   pendrec-host --db FILE --json OUT.json [--set NAME=VALUE]... [--check NAME]...
//                [--uncheck NAME]...
//
// It opens its own connection to the database (a missing file is refused; --create-demo makes the
// demo database there first, as scripts/run-demo does), loads the plug-in,
// writes the session parameter rows, calls DBSync with the connection, opens the report window,
// calls LibExit and unloads the plug-in. With --pdf it runs headless: the window is opened
// non-modally, its controls are set by objectName in the order given, "Imprime" prints into
// OUT.pdf, and every message dialog is answered with OK, printed on standard error and makes
// the exit status non-zero; a message while the filters are set (a value the window refused)
// stops the run before "Imprime". Exit status 0 only when the PDF was written without a message.
// A control the user could not change (disabled, read-only) is refused with status 2.
// --xlsx runs the same way and writes the report to OUT.xlsx instead (the plug-in's
// deployment setting PENDREC_PRINTER_XLSX): its printed columns under their titles, and the
// ageing. --xlsx-fields writes every field of the report's rows under its own name instead, for
// programs that read the file (the deployment setting PENDREC_PRINTER_XLSX_FIELDS).
// --drill makes the PDF a summary (groups and totals) whose every line links to its group in the
// detail appended after it (the deployment setting PENDREC_PRINTER_PDF_DRILL).
// --json runs the same way and writes the report as data to OUT.json (the deployment setting
// PENDREC_PRINTER_JSON): the filters, the groups with their keys, captions and totals per
// currency, and their titles (docs/pendentes-receber.schema.json).
// --print does the same on the print queue QUEUE of the print system (CUPS), N copies, without a
// print dialog: for a report printed by a scheduled job. The queue is checked before the report
// is produced; an unknown or stopped queue, or no print system, ends with a message naming it,
// exit status 1 and no job.
// With --script it runs the script's lines against the window and its dialogs, headless too
// (tools/host/Script.h, ScriptRunner.h): exit status 0 when every expect held and every print
// wrote its report, 1 otherwise, 2 for a line that cannot be run. OUT.pdf is replaced by the last
// report printed only when the status is 0.
// --in-transaction opens a transaction on the host's connection before it is handed over and
// keeps it open for the whole run, as an ERP program does; it is committed at the end, and a
// transaction the plug-in ended or broke makes the exit status 1.
// --ctb-online N arms the ERP's online accounting check on the host's connection: the report's
// run then fails with its "CTB_ONLINE" error and the library lists N accounting inconsistencies.
//
// The file given to --pdf or --xlsx is replaced only by a complete new report: a run that fails
// leaves the previous file as it was, and a file that cannot be written is refused before the
// run; so is a target that is not a regular file or that the run itself has open (the database).
// Exit statuses are those of tools/host/ExitStatus.h (0 written, 1 wrote nothing, 2 bad usage or
// script line, 75 database locked past the wait, 128 + N stopped by signal N); every other
// status than 0 ends with one line on standard error that says why.
//
// It logs in as KOVRA_DEMO_USER (DEMO when unset) with KOVRA_DEMO_PASSWORD, a deployment setting
// with no built-in value (scripts/demo-settings.env holds the demo's): without it, it stops.

#include "erp/pg/KovraErpPg.h"
#include "erp/sqlite/KovraErp.h"
#include "platform/db/DriverKind.h"
#include "platform/files/PartFile.h"
#include "tools/host/Automation.h"
#include "tools/host/DialogAnswerer.h"
#include "tools/host/ExitStatus.h"
#include "tools/host/HostDatabase.h"
#include "tools/host/OutputTarget.h"
#include "tools/host/Plugin.h"
#include "tools/host/Script.h"
#include "tools/host/ScriptRunner.h"
#include "tools/host/StandardErrorFilter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Options {
    HostDatabase::Options db;
    bool nonModal = false;
    bool passwordFromStdin = false;
    bool createDemo = false;
    QString plugin;
    QString pdf;
    QString print; // print queue
    int copies = 0;
    QString script;
    QString xlsx;
    bool xlsxFields = false;
    QString json;
    bool drill = false;
    int ctbOnline = 0;
    bool inTransaction = false;
    std::vector<Automation::Action> actions;
};

const char* const kUsage =
    "usage: pendrec-host [--db FILE] [--language N] [--company N] [--titles N]\n"
    "                    [--nonmodal] [--plugin PATH] [--ctb-online N]\n"
    "                    [--in-transaction] [--password-stdin] [--create-demo]\n"
    "                    [--delegate USER [--delegation-ref ID]] (a report server's login\n"
    "                    runs as USER through the ERP's delegated login)\n"
    "                    (also with the forms below)\n"
    "       pendrec-host --db FILE --pdf OUT.pdf [--drill] [--set NAME=VALUE]...\n"
    "                    [--check NAME]... [--uncheck NAME]...\n"
    "       pendrec-host --db FILE --print QUEUE [--copies N] [--set NAME=VALUE]...\n"
    "                    [--check NAME]... [--uncheck NAME]...\n"
    "       pendrec-host --db FILE --script FILE [--pdf OUT.pdf]\n"
    "       pendrec-host --db FILE --xlsx OUT.xlsx [--xlsx-fields]\n"
    "                    [--set NAME=VALUE]... [--check NAME]... [--uncheck NAME]...\n"
    "       pendrec-host --db FILE --json OUT.json\n"
    "                    [--set NAME=VALUE]... [--check NAME]... [--uncheck NAME]...\n"
    "settings: KOVRA_DEMO_PASSWORD (password of the demo login, required unless\n"
    "          --password-stdin gives it on standard input),\n"
    "          KOVRA_DEMO_USER (demo login, default DEMO),\n"
    "          KOVRA_ROLE_PASSWORD (role password of a new demo database)\n"
    "exit status: 0 written, 1 ran but wrote nothing, 2 bad usage or script line,\n"
    "             75 the database stayed locked past the wait (try again later),\n"
    "             128+N stopped by signal N (143: SIGTERM), nothing written\n";

// A command line that cannot run: one line that says why, status 2.
[[noreturn]] void usage(const QString& problem) {
    std::fprintf(stderr, "pendrec-host: %s (pendrec-host --help shows the usage)\n",
                 problem.toLocal8Bit().constData());
    std::exit(exit_status::BadUsage);
}

// The last line of a run that did not write, and its status. A reason of several lines (a
// message box's text) is joined into that one line.
int fails(int status, const QString& why) {
    QStringList lines = why.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    std::fprintf(stderr, "pendrec-host: %s\n",
                 lines.join(QStringLiteral(" / ")).toLocal8Bit().constData());
    return status;
}

Options parse(int argc, char** argv) {
    Options o;
    o.db.path = QStringLiteral("out/demo.db");
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        auto next = [&]() -> QString {
            if (i + 1 >= argc)
                usage(arg + QStringLiteral(" needs a value"));
            return QString::fromLocal8Bit(argv[++i]);
        };
        auto number = [&](const QString& v) {
            bool ok = false;
            const long long n = v.toLongLong(&ok);
            if (!ok)
                usage(arg + QStringLiteral(": not a number: ") + v);
            return n;
        };
        if (arg == QLatin1String("--db"))
            o.db.path = next();
        else if (arg == QLatin1String("--language"))
            o.db.language = int(number(next()));
        else if (arg == QLatin1String("--company"))
            o.db.company = int(number(next()));
        else if (arg == QLatin1String("--titles"))
            o.db.titles = number(next());
        else if (arg == QLatin1String("--password-stdin"))
            o.passwordFromStdin = true;
        else if (arg == QLatin1String("--create-demo"))
            o.createDemo = true;
        else if (arg == QLatin1String("--delegate"))
            o.db.delegatedUser = next();
        else if (arg == QLatin1String("--delegation-ref"))
            o.db.delegationReference = next();
        else if (arg == QLatin1String("--nonmodal"))
            o.nonModal = true;
        else if (arg == QLatin1String("--plugin"))
            o.plugin = next();
        else if (arg == QLatin1String("--pdf"))
            o.pdf = next();
        else if (arg == QLatin1String("--print"))
            o.print = next();
        else if (arg == QLatin1String("--copies")) {
            o.copies = int(number(next()));
            if (o.copies < 1 || o.copies > 999)
                usage(QStringLiteral("--copies needs a number from 1 to 999"));
        } else if (arg == QLatin1String("--script"))
            o.script = next();
        else if (arg == QLatin1String("--xlsx"))
            o.xlsx = next();
        else if (arg == QLatin1String("--xlsx-fields"))
            o.xlsxFields = true;
        else if (arg == QLatin1String("--json"))
            o.json = next();
        else if (arg == QLatin1String("--drill"))
            o.drill = true;
        else if (arg == QLatin1String("--ctb-online")) {
            const long long n = number(next());
            if (n < 1 || n > 100000)
                usage(QStringLiteral("--ctb-online needs a number of inconsistencies from 1 to "
                                     "100000"));
            o.ctbOnline = int(n);
        } else if (arg == QLatin1String("--in-transaction"))
            o.inTransaction = true;
        else if (arg == QLatin1String("--set")) {
            const QString v = next();
            const int eq = v.indexOf(QLatin1Char('='));
            if (eq <= 0)
                usage(QStringLiteral("--set needs NAME=VALUE"));
            o.actions.push_back({Automation::Action::Set, v.left(eq), v.mid(eq + 1)});
        } else if (arg == QLatin1String("--check"))
            o.actions.push_back({Automation::Action::Check, next(), QString()});
        else if (arg == QLatin1String("--uncheck"))
            o.actions.push_back({Automation::Action::Uncheck, next(), QString()});
        else if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            std::exit(exit_status::Written);
        } else
            usage(QStringLiteral("unknown argument ") + arg);
    }
    if (o.plugin.isEmpty())
        o.plugin = Plugin::defaultPath();
    else if (!QFileInfo(o.plugin).isFile())
        usage(QStringLiteral("--plugin: no file at %1").arg(o.plugin));
    if (!o.pdf.isEmpty() && !o.print.isEmpty())
        usage(QStringLiteral("--pdf and --print exclude each other"));
    if (!o.db.delegationReference.isEmpty() && o.db.delegatedUser.isEmpty())
        usage(QStringLiteral("--delegation-ref needs --delegate"));
    if (!o.script.isEmpty() && !o.print.isEmpty())
        usage(QStringLiteral("--print does not mix with --script"));
    if (!o.script.isEmpty() && !o.actions.empty())
        usage(QStringLiteral(
            "--set, --check and --uncheck do not mix with --script: write them as its lines"));
    if (!o.pdf.isEmpty() && !o.xlsx.isEmpty())
        usage(QStringLiteral("--pdf and --xlsx exclude each other"));
    if (!o.xlsx.isEmpty() && !o.print.isEmpty())
        usage(QStringLiteral("--xlsx and --print exclude each other"));
    if (!o.script.isEmpty() && !o.xlsx.isEmpty())
        usage(QStringLiteral("--script writes with --pdf only"));
    if (o.pdf.isEmpty() && o.xlsx.isEmpty() && o.print.isEmpty() && o.json.isEmpty() &&
        !o.actions.empty())
        usage(QStringLiteral("--set, --check and --uncheck need --pdf, --xlsx, --json or --print"));
    if (!o.json.isEmpty() &&
        (!o.pdf.isEmpty() || !o.xlsx.isEmpty() || !o.print.isEmpty() || !o.script.isEmpty()))
        usage(QStringLiteral("--json excludes --pdf, --xlsx, --print and --script"));
    if (o.drill && o.pdf.isEmpty())
        usage(QStringLiteral("--drill needs --pdf"));
    if (o.copies > 0 && o.print.isEmpty())
        usage(QStringLiteral("--copies needs --print"));
    if (o.xlsxFields && o.xlsx.isEmpty())
        usage(QStringLiteral("--xlsx-fields needs --xlsx"));
    return o;
}

// Runs the event loop until no report window is visible any more.
void waitForReportWindows() {
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [] {
        if (!Automation::findTopLevel(QStringLiteral("F_RPendenteReceberV2")))
            QCoreApplication::quit();
    });
    timer.start(200);
    QCoreApplication::exec();
}

// How a run ended: its exit status and, unless written, why (main prints it as the last line).
struct Outcome {
    int status = exit_status::Written;
    QString why;
};

// ": WHY", or nothing when there is no reason to add.
QString because(const QString& why) {
    return why.isEmpty() ? why : QStringLiteral(": ") + why;
}

// Sets the filters, then clicks "Imprime". Returns the status and, when not Written, why.
Outcome printReport(const Options& o, const DialogAnswerer& answerer) {
    QWidget* window = Automation::findTopLevel(QStringLiteral("F_RPendenteReceberV2"));
    if (!window)
        return {exit_status::NotWritten, QStringLiteral("the report window did not open")};
    struct Closer {
        QWidget* w;
        ~Closer() { w->close(); }
    } closer{window};
    Automation automation(window);
    // A value the window refused (its message answered) was not taken: the report would
    // print without that filter.
    const auto refused = [&]() -> Outcome {
        return {exit_status::NotWritten,
                QStringLiteral("a filter was refused: ") + answerer.messages().constLast()};
    };
    for (const Automation::Action& action : o.actions) {
        try {
            automation.apply(action);
        } catch (const std::exception& e) {
            if (!answerer.messages().isEmpty())
                return refused();
            // A filter the job names wrongly, one the user could not set, or a value the
            // control did not take as written: nothing runs.
            return {exit_status::BadUsage, QString::fromLocal8Bit(e.what())};
        }
        if (!answerer.messages().isEmpty())
            return refused();
    }
    try {
        automation.click(QStringLiteral("B_Imprime"));
        QApplication::processEvents();
    } catch (const std::exception& e) {
        return {exit_status::NotWritten, QString::fromLocal8Bit(e.what())};
    }
    if (!answerer.messages().isEmpty())
        return {exit_status::NotWritten, answerer.messages().constLast()};
    return {exit_status::Written, QString()};
}

Outcome runHeadless(const Options& o, HostDatabase& db, Plugin& plugin) {
    // "Imprime" goes to the file or the queue through the plug-in's printer redirection. The
    // plug-in writes the file beside the target and renames it over the old one at the end.
    const bool workbook = !o.xlsx.isEmpty();
    const bool data = !o.json.isEmpty();
    const QString file = data ? o.json : workbook ? o.xlsx : o.pdf;
    const QString kind = data       ? QStringLiteral("JSON file")
                         : workbook ? QStringLiteral("workbook")
                                    : QStringLiteral("PDF");
    const std::optional<OutputTarget> target =
        o.print.isEmpty() ? std::optional<OutputTarget>(OutputTarget(file)) : std::nullopt;
    qunsetenv("PENDREC_PRINTER_JSON");
    if (!o.print.isEmpty()) {
        qunsetenv("PENDREC_PRINTER_PDF");
        qunsetenv("PENDREC_PRINTER_XLSX");
        qputenv("PENDREC_PRINTER_QUEUE", o.print.toLocal8Bit());
        qputenv("PENDREC_PRINTER_COPIES", QByteArray::number(std::max(1, o.copies)));
    } else {
        qputenv(data       ? "PENDREC_PRINTER_JSON"
                : workbook ? "PENDREC_PRINTER_XLSX"
                           : "PENDREC_PRINTER_PDF",
                QFile::encodeName(target->path()));
    }
    // Rows read and pages written follow on the terminal; a log or a pipe gets no such line,
    // unless the program that reads the pipe asks for them (pendrec-server shows them).
    if (isatty(STDERR_FILENO) || qgetenv("PENDREC_PROGRESS") == "1")
        qputenv("PENDREC_PROGRESS", "1");
    else
        qunsetenv("PENDREC_PROGRESS");
    DialogAnswerer answerer;
    plugin.dbSync(nullptr, db.handle(), nullptr);
    plugin.openReport(nullptr, 0);
    const auto [status, why] = printReport(o, answerer);
    plugin.libExit();
    if (status == exit_status::BadUsage)
        return {status, why};
    if (!o.print.isEmpty()) {
        if (status != exit_status::Written)
            return {
                status,
                QStringLiteral("the report was not printed on %1%2").arg(o.print, because(why))};
        std::fprintf(stderr, "pendrec-host: report sent to the print queue %s\n",
                     qPrintable(o.print));
        return {};
    }
    if (!target->replaced())
        return {
            exit_status::NotWritten,
            QStringLiteral("no %1 was written to %2%3").arg(kind, target->path(), because(why))};
    if (status != exit_status::Written)
        return {status, QStringLiteral("the report was written to %1, but%2")
                            .arg(target->path(), because(why))};
    std::fprintf(stderr, "pendrec-host: report written to %s\n", qPrintable(target->path()));
    return {};
}

// Puts the report a script printed in the target's place: the target's owner, group and mode,
// synced, renamed over it. Returns why it could not, or empty.
QString commitStaged(const QString& staged, const QString& target) {
    const QByteArray from = QFile::encodeName(staged), to = QFile::encodeName(target);
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    pendrec::files::PartFile::keepOwnerAndMode(fd, to);
    if (const int error = pendrec::files::PartFile::commit(fd, from, to)) {
        ::unlink(from.constData());
        return QString::fromLocal8Bit(std::strerror(error));
    }
    return QString();
}

Outcome runScript(const Options& o, const Script& script, HostDatabase& db, Plugin& plugin) {
    // Each print writes a part file beside the target, which replaces the target only once the
    // whole script has held: an expect that fails after a print leaves the previous file.
    QString pdf, staged;
    if (!o.pdf.isEmpty()) {
        pdf = QFileInfo(o.pdf).absoluteFilePath();
        staged = QFile::decodeName(pendrec::files::PartFile::nameFor(QFile::encodeName(pdf)));
        qputenv("PENDREC_PRINTER_PDF", QFile::encodeName(staged));
    }
    plugin.dbSync(nullptr, db.handle(), nullptr);
    plugin.openReport(nullptr, 0);
    QWidget* window = Automation::findTopLevel(QStringLiteral("F_RPendenteReceberV2"));
    if (!window) {
        plugin.libExit();
        return {exit_status::NotWritten, QStringLiteral("the report window did not open")};
    }
    ScriptRunner runner(window, script, pdf, staged);
    const int status = runner.run();
    window->close();
    plugin.libExit();
    if (status != exit_status::Written) {
        if (!staged.isEmpty())
            QFile::remove(staged);
        // What a print wrote goes: the previous file stays.
        const QString kept =
            runner.printed() ? QStringLiteral(" (%1 was left as it was)").arg(pdf) : QString();
        return {status, QStringLiteral("%1: %2%3").arg(o.script, runner.outcome(), kept)};
    }
    if (!staged.isEmpty()) {
        if (const QString why = commitStaged(staged, pdf); !why.isEmpty())
            return {exit_status::NotWritten, QStringLiteral("Cannot write %1: %2").arg(pdf, why)};
        std::fprintf(stderr, "pendrec-host: report written to %s\n", qPrintable(pdf));
    }
    return {};
}

// Reads the script before anything else runs; a bad line stops with status 2.
std::optional<Script> loadScript(const Options& o) {
    if (o.script.isEmpty())
        return std::nullopt;
    try {
        Script script = Script::load(o.script);
        for (const Script::Command& c : script.commands())
            if (c.verb == Script::Verb::Print && o.pdf.isEmpty())
                throw Script::Error(c.line, QStringLiteral("print needs --pdf OUT.pdf"));
        return script;
    } catch (const Script::Error& e) {
        if (e.line() > 0)
            std::exit(fails(
                exit_status::BadUsage,
                QStringLiteral("%1: line %2: %3").arg(o.script).arg(e.line()).arg(e.message())));
        std::exit(fails(exit_status::BadUsage, e.message()));
    }
}

// The offscreen platform reports every window operation it lacks (raise, keyboard grabs), and Qt
// that a machine without a desktop session has no runtime folder (it uses one of its own in the
// temporary folder); such notes say nothing about the run, and a scheduler mails whatever a job
// prints.
void quietPlatformNotes(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg &&
        (message.startsWith(QLatin1String("This plugin does not support")) ||
         message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))))
        return;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (type == QtFatalMsg)
        std::abort();
}

// A headless run stopped by a signal (SIGTERM from timeout or systemd, SIGINT, SIGHUP) ends as
// one that failed: the part files of its targets removed, a last line, status 128 + the signal.
// The signals are blocked in every thread and taken by one thread of their own, where removing
// files is safe, whatever the run was doing.
sigset_t stopSignals() {
    sigset_t stopping;
    sigemptyset(&stopping);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&stopping, sig);
    return stopping;
}

// Before any other thread starts, so that all of them inherit the mask.
void blockStopSignals() {
    const sigset_t stopping = stopSignals();
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
}

void stopCleanlyOnSignals(const Options& o, StandardErrorFilter* errors) {
    std::vector<OutputTarget> targets;
    for (const QString& file : {o.pdf, o.xlsx, o.json})
        if (!file.isEmpty())
            targets.emplace_back(file);
    const QString queue = o.print;
    std::thread([targets = std::move(targets), queue, errors] {
        const sigset_t stopping = stopSignals();
        int sig = 0;
        while (sigwait(&stopping, &sig) != 0) {
        }
        QString what;
        for (const OutputTarget& t : targets)
            what = t.replaced() ? QStringLiteral("; %1 was replaced before it").arg(t.path())
                                : QStringLiteral("; nothing was written to %1").arg(t.path());
        if (!queue.isEmpty())
            what = QStringLiteral("; nothing was sent to the print queue %1").arg(queue);
        // The lines before it first, then the last line.
        errors->finish();
        std::fprintf(stderr, "pendrec-host: stopped by %s%s\n", sigabbrev_np(sig),
                     what.toLocal8Bit().constData());
        std::fflush(stderr);
        // Last, right before the end: the run goes on meanwhile and may still make a part file.
        for (const OutputTarget& t : targets)
            pendrec::files::PartFile::removeOwn(QFile::encodeName(t.path()));
        std::_Exit(exit_status::stoppedBy(sig));
    }).detach();
}

} // namespace

int main(int argc, char** argv) {
    // Past a file size limit (ulimit -f) a write fails with "File too large" and the run ends
    // with its reason, instead of being killed without one.
    std::signal(SIGXFSZ, SIG_IGN);
    const Options o = parse(argc, argv);
    // The workbook's layout travels to the plug-in as its deployment setting.
    if (o.xlsxFields)
        qputenv("PENDREC_PRINTER_XLSX_FIELDS", "1");
    else
        qunsetenv("PENDREC_PRINTER_XLSX_FIELDS");
    // So does the PDF's drill-down.
    if (o.drill)
        qputenv("PENDREC_PRINTER_PDF_DRILL", "1");
    else
        qunsetenv("PENDREC_PRINTER_PDF_DRILL");
    const std::optional<Script> script = loadScript(o);
    // Checked first, so that a missing setting leaves nothing behind: no demo database file, no
    // window.
    if (o.passwordFromStdin)
        if (const QString problem = HostDatabase::readPasswordFromStandardInput();
            !problem.isEmpty())
            return fails(exit_status::BadUsage, QStringLiteral("--password-stdin: ") + problem);
    if (const QString missing = HostDatabase::missingPasswordMessage(); !missing.isEmpty())
        return fails(exit_status::BadUsage, missing);
    // A mistyped path must not become a new demo database that the report then runs on.
    if (!o.createDemo && !pendrec::db::isPostgresqlUri(o.db.path) && !QFileInfo::exists(o.db.path))
        return fails(exit_status::BadUsage,
                     QStringLiteral("no database at %1 (use --create-demo to make the demo "
                                    "database)")
                         .arg(QFileInfo(o.db.path).absoluteFilePath()));
    // A target that cannot be written is known before any work, and the old file stays.
    for (const QString& file : {o.pdf, o.xlsx, o.json})
        if (!file.isEmpty())
            if (const OutputTarget::Refusal refusal = OutputTarget(file).refusal())
                return fails(refusal.status, refusal.why);
    std::unique_ptr<QApplication> app;
    const bool headless =
        !o.pdf.isEmpty() || !o.xlsx.isEmpty() || !o.json.isEmpty() || !o.print.isEmpty();
    // Lives until the process ends: the signal thread may still use it then.
    StandardErrorFilter* errors = nullptr;
    if (headless || script) {
        blockStopSignals();
        errors = new StandardErrorFilter;
        stopCleanlyOnSignals(o, errors);
    }
    // Every line, the last one included, is out before the process ends.
    const auto flushErrors = qScopeGuard([errors] {
        if (errors)
            errors->finish();
    });
    if (headless || script) {
        // Headless: this program runs the Qt application itself and drives the plug-in's
        // windows; in GUI mode the plug-in creates the application it needs.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(quietPlatformNotes);
        // Qt sees only the program name: options such as --plugin are this program's own, and
        // Qt would read "-plugin" as one of its plugins to load.
        static int qtArgc = 1;
        static char* qtArgv[] = {argv[0], nullptr};
        app = std::make_unique<QApplication>(qtArgc, qtArgv);
    }
    std::optional<HostDatabase> db;
    try {
        db.emplace(o.db);
        if (o.createDemo && db->ensureCreated())
            std::fprintf(stderr, "pendrec-host: created the demo database %s\n",
                         qPrintable(o.db.path));
        db->open();
        if (o.ctbOnline > 0 && db->postgresql() &&
            !kovra::armAccountingFailure(db->pgHandle(), o.ctbOnline))
            throw std::runtime_error("cannot arm the accounting check");
        if (o.ctbOnline > 0 && !db->postgresql() &&
            kovra::armAccountingFailure(db->sqliteHandle(), o.ctbOnline) != 0)
            throw std::runtime_error("cannot arm the accounting check");
        // The host's order: load the plug-in, then leave the session rows for DBSync to read.
        Plugin plugin;
        plugin.load(o.plugin);
        // The report would replace a file the run itself reads: the database above all.
        for (const QString& file : {o.pdf, o.xlsx, o.json})
            if (!file.isEmpty())
                if (const OutputTarget::Refusal refusal = OutputTarget(file).openFileRefusal(
                        db->postgresql() ? QString() : o.db.path))
                    return fails(refusal.status, refusal.why);
        if (o.inTransaction)
            db->beginTransaction();
        db->writeSessionRows();
        Outcome outcome;
        if (script) {
            outcome = runScript(o, *script, *db, plugin);
        } else if (headless) {
            outcome = runHeadless(o, *db, plugin);
        } else {
            plugin.dbSync(nullptr, db->handle(), nullptr);
            plugin.openReport(nullptr, o.nonModal ? 0 : 1);
            if (o.nonModal)
                waitForReportWindows();
            plugin.libExit();
        }
        plugin.unload();
        if (o.inTransaction)
            db->commitTransaction();
        // The run failed while a lock held it up: the same run may succeed later.
        if (outcome.status == exit_status::NotWritten && db->gaveUpWaiting())
            outcome = {exit_status::DatabaseBusy,
                       db->postgresql()
                           ? QStringLiteral("the database %1 stayed locked by another session past "
                                            "the wait; nothing was written, try again later (%2)")
                                 .arg(pendrec::db::maskUriPassword(o.db.path), outcome.why)
                           : QStringLiteral("the database file %1 stayed locked by another "
                                            "program past the wait; nothing was written, try "
                                            "again later (%2)")
                                 .arg(QFileInfo(o.db.path).absoluteFilePath(), outcome.why)};
        if (outcome.status != exit_status::Written)
            return fails(outcome.status, outcome.why);
        return outcome.status;
    } catch (const HostDatabase::Busy& e) {
        return fails(exit_status::DatabaseBusy, QString::fromLocal8Bit(e.what()));
    } catch (const std::exception& e) {
        return fails(exit_status::NotWritten, QString::fromLocal8Bit(e.what()));
    }
}
