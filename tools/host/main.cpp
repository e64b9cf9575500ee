// pendrec-host: a stand-in for the ERP program that hosts the report plug-in.
//
//   pendrec-host [--db FILE] [--language N] [--company N] [--titles N] [--nonmodal]
//                [--plugin PATH] [--ctb-online N]
//   pendrec-host --db FILE --pdf OUT.pdf [--set NAME=VALUE]... [--check NAME]...
//                [--uncheck NAME]...
//   pendrec-host --db FILE --print QUEUE [--copies N] [--set NAME=VALUE]... [--check NAME]...
//                [--uncheck NAME]...
//   pendrec-host --db FILE --script FILE [--pdf OUT.pdf]
//   pendrec-host --db FILE --xlsx OUT.xlsx [--set NAME=VALUE]... [--check NAME]...
//                [--uncheck NAME]...
//
// It creates the demo database on first use, opens its own connection, loads the plug-in,
// writes the session parameter rows, calls DBSync with the connection, opens the report window,
// calls LibExit and unloads the plug-in. With --pdf it runs headless: the window is opened
// non-modally, its controls are set by objectName in the order given, "Imprime" prints into
// OUT.pdf, and every message dialog is answered with OK, printed on standard error and makes
// the exit status non-zero. Exit status 0 only when the PDF was written without a message.
// --xlsx runs the same way and writes the report's rows to OUT.xlsx instead (the plug-in's
// deployment setting PENDREC_PRINTER_XLSX).
// --print does the same on the print queue QUEUE of the print system (CUPS), N copies, without a
// print dialog: for a report printed by a scheduled job. The queue is checked before the report
// is produced; an unknown or stopped queue, or no print system, ends with a message naming it,
// exit status 1 and no job.
// With --script it runs the script's lines against the window and its dialogs, headless too
// (tools/host/Script.h, ScriptRunner.h): exit status 0 when every expect held and every print
// wrote OUT.pdf, 1 otherwise, 2 for a line that cannot be run.
// --in-transaction opens a transaction on the host's connection before it is handed over and
// keeps it open for the whole run, as an ERP program does; it is committed at the end, and a
// transaction the plug-in ended or broke makes the exit status 1.
// --ctb-online N arms the ERP's online accounting check on the host's connection: the report's
// run then fails with its "CTB_ONLINE" error and the library lists N accounting inconsistencies.
//
// It logs in as KOVRA_DEMO_USER (DEMO when unset) with KOVRA_DEMO_PASSWORD, a deployment setting
// with no built-in value (scripts/demo-settings.env holds the demo's): without it, it stops.

#include "erp/KovraErp.h"
#include "erp/KovraErpPg.h"
#include "tools/host/Automation.h"
#include "tools/host/DialogAnswerer.h"
#include "tools/host/HostDatabase.h"
#include "tools/host/Plugin.h"
#include "tools/host/Script.h"
#include "tools/host/ScriptRunner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

struct Options {
    HostDatabase::Options db;
    bool nonModal = false;
    QString plugin;
    QString pdf;
    QString print; // print queue
    int copies = 0;
    QString script;
    QString xlsx;
    int ctbOnline = 0;
    bool inTransaction = false;
    std::vector<Automation::Action> actions;
};

[[noreturn]] void usage(const char* problem = nullptr) {
    if (problem)
        std::fprintf(stderr, "pendrec-host: %s\n", problem);
    std::fprintf(stderr,
                 "usage: pendrec-host [--db FILE] [--language N] [--company N] [--titles N]\n"
                 "                    [--nonmodal] [--plugin PATH] [--ctb-online N]\n"
                 "                    [--in-transaction] (also with the forms below)\n"
                 "       pendrec-host --db FILE --pdf OUT.pdf [--set NAME=VALUE]...\n"
                 "                    [--check NAME]... [--uncheck NAME]...\n"
                 "       pendrec-host --db FILE --print QUEUE [--copies N] [--set NAME=VALUE]...\n"
                 "                    [--check NAME]... [--uncheck NAME]...\n"
                 "       pendrec-host --db FILE --script FILE [--pdf OUT.pdf]\n"
                 "       pendrec-host --db FILE --xlsx OUT.xlsx [--set NAME=VALUE]...\n"
                 "                    [--check NAME]... [--uncheck NAME]...\n"
                 "settings: KOVRA_DEMO_PASSWORD (password of the demo login, required),\n"
                 "          KOVRA_DEMO_USER (demo login, default DEMO),\n"
                 "          KOVRA_ROLE_PASSWORD (role password of a new demo database)\n");
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    o.db.path = QStringLiteral("out/demo.db");
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        auto next = [&]() -> QString {
            if (i + 1 >= argc)
                usage(qPrintable(arg + QStringLiteral(" needs a value")));
            return QString::fromLocal8Bit(argv[++i]);
        };
        auto number = [&](const QString& v) {
            bool ok = false;
            const long long n = v.toLongLong(&ok);
            if (!ok)
                usage(qPrintable(arg + QStringLiteral(": not a number: ") + v));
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
                usage("--copies needs a number from 1 to 999");
        } else if (arg == QLatin1String("--script"))
            o.script = next();
        else if (arg == QLatin1String("--xlsx"))
            o.xlsx = next();
        else if (arg == QLatin1String("--ctb-online"))
            o.ctbOnline = int(number(next()));
        else if (arg == QLatin1String("--in-transaction"))
            o.inTransaction = true;
        else if (arg == QLatin1String("--set")) {
            const QString v = next();
            const int eq = v.indexOf(QLatin1Char('='));
            if (eq <= 0)
                usage("--set needs NAME=VALUE");
            o.actions.push_back({Automation::Action::Set, v.left(eq), v.mid(eq + 1)});
        } else if (arg == QLatin1String("--check"))
            o.actions.push_back({Automation::Action::Check, next(), QString()});
        else if (arg == QLatin1String("--uncheck"))
            o.actions.push_back({Automation::Action::Uncheck, next(), QString()});
        else if (arg == QLatin1String("-h") || arg == QLatin1String("--help"))
            usage();
        else
            usage(qPrintable(QStringLiteral("unknown argument ") + arg));
    }
    if (o.plugin.isEmpty())
        o.plugin = Plugin::defaultPath();
    if (!o.pdf.isEmpty() && !o.print.isEmpty())
        usage("--pdf and --print exclude each other");
    if (!o.script.isEmpty() && !o.print.isEmpty())
        usage("--print does not mix with --script");
    if (!o.script.isEmpty() && !o.actions.empty())
        usage("--set, --check and --uncheck do not mix with --script: write them as its lines");
    if (!o.pdf.isEmpty() && !o.xlsx.isEmpty())
        usage("--pdf and --xlsx exclude each other");
    if (!o.xlsx.isEmpty() && !o.print.isEmpty())
        usage("--xlsx and --print exclude each other");
    if (!o.script.isEmpty() && !o.xlsx.isEmpty())
        usage("--script writes with --pdf only");
    if (o.pdf.isEmpty() && o.xlsx.isEmpty() && o.print.isEmpty() && !o.actions.empty())
        usage("--set, --check and --uncheck need --pdf, --xlsx or --print");
    if (o.copies > 0 && o.print.isEmpty())
        usage("--copies needs --print");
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

int runHeadless(const Options& o, HostDatabase& db, Plugin& plugin) {
    // "Imprime" goes to the file or the queue through the plug-in's printer redirection.
    const bool workbook = !o.xlsx.isEmpty();
    const QString pdf =
        o.print.isEmpty() ? QFileInfo(workbook ? o.xlsx : o.pdf).absoluteFilePath() : QString();
    if (!o.print.isEmpty()) {
        qunsetenv("PENDREC_PRINTER_PDF");
        qunsetenv("PENDREC_PRINTER_XLSX");
        qputenv("PENDREC_PRINTER_QUEUE", o.print.toLocal8Bit());
        qputenv("PENDREC_PRINTER_COPIES", QByteArray::number(std::max(1, o.copies)));
    } else {
        QFile::remove(pdf);
        qputenv(workbook ? "PENDREC_PRINTER_XLSX" : "PENDREC_PRINTER_PDF", QFile::encodeName(pdf));
    }
    // Rows read and pages written follow on the terminal; a log or a pipe gets no such line.
    if (isatty(STDERR_FILENO))
        qputenv("PENDREC_PROGRESS", "1");
    else
        qunsetenv("PENDREC_PROGRESS");
    DialogAnswerer answerer;
    int status = 0;
    plugin.dbSync(nullptr, db.handle(), nullptr);
    plugin.openReport(nullptr, 0);
    QWidget* window = Automation::findTopLevel(QStringLiteral("F_RPendenteReceberV2"));
    if (!window) {
        std::fprintf(stderr, "pendrec-host: the report window did not open\n");
        status = 1;
    } else {
        try {
            Automation automation(window);
            for (const Automation::Action& action : o.actions)
                automation.apply(action);
            automation.click(QStringLiteral("B_Imprime"));
            QApplication::processEvents();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "pendrec-host: %s\n", e.what());
            status = 1;
        }
        window->close();
    }
    plugin.libExit();
    if (!answerer.messages().isEmpty())
        status = 1;
    if (!o.print.isEmpty()) {
        if (status == 0)
            std::fprintf(stderr, "pendrec-host: report sent to the print queue %s\n",
                         qPrintable(o.print));
        else
            std::fprintf(stderr, "pendrec-host: the report was not printed on %s\n",
                         qPrintable(o.print));
        return status;
    }
    const QFileInfo written(pdf);
    if (!written.exists() || written.size() == 0) {
        std::fprintf(stderr, "pendrec-host: no %s was written to %s\n",
                     workbook ? "workbook" : "PDF", qPrintable(pdf));
        status = 1;
    } else if (status == 0) {
        std::fprintf(stderr, "pendrec-host: report written to %s\n", qPrintable(pdf));
    }
    return status;
}

int runScript(const Options& o, const Script& script, HostDatabase& db, Plugin& plugin) {
    QString pdf;
    if (!o.pdf.isEmpty()) {
        pdf = QFileInfo(o.pdf).absoluteFilePath();
        qputenv("PENDREC_PRINTER_PDF", QFile::encodeName(pdf));
    }
    int status = 1;
    plugin.dbSync(nullptr, db.handle(), nullptr);
    plugin.openReport(nullptr, 0);
    if (QWidget* window = Automation::findTopLevel(QStringLiteral("F_RPendenteReceberV2"))) {
        status = ScriptRunner(window, script, pdf).run();
        window->close();
    } else {
        std::fprintf(stderr, "pendrec-host: the report window did not open\n");
    }
    plugin.libExit();
    return status;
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
            std::fprintf(stderr, "pendrec-host: %s: line %d: %s\n", qPrintable(o.script), e.line(),
                         qPrintable(e.message()));
        else
            std::fprintf(stderr, "pendrec-host: %s\n", qPrintable(e.message()));
        std::exit(2);
    }
}

// The offscreen platform reports every window operation it lacks (raise, keyboard grabs); such
// notes say nothing about the run.
void quietPlatformNotes(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    const std::optional<Script> script = loadScript(o);
    // Checked first, so that a missing setting leaves nothing behind: no demo database file, no
    // window.
    if (const QString missing = HostDatabase::missingPasswordMessage(); !missing.isEmpty()) {
        std::fprintf(stderr, "pendrec-host: %s\n", qPrintable(missing));
        return 1;
    }
    std::unique_ptr<QApplication> app;
    const bool headless = !o.pdf.isEmpty() || !o.xlsx.isEmpty() || !o.print.isEmpty();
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
    try {
        HostDatabase db(o.db);
        if (db.ensureCreated())
            std::fprintf(stderr, "pendrec-host: created the demo database %s\n",
                         qPrintable(o.db.path));
        db.open();
        if (o.ctbOnline > 0 && db.postgresql() &&
            !kovra::armAccountingFailure(db.pgHandle(), o.ctbOnline))
            throw std::runtime_error("cannot arm the accounting check");
        if (o.ctbOnline > 0 && !db.postgresql() &&
            kovra::armAccountingFailure(db.sqliteHandle(), o.ctbOnline) != 0)
            throw std::runtime_error("cannot arm the accounting check");
        // The host's order: load the plug-in, then leave the session rows for DBSync to read.
        Plugin plugin;
        plugin.load(o.plugin);
        if (o.inTransaction)
            db.beginTransaction();
        db.writeSessionRows();
        int status = 0;
        if (script) {
            status = runScript(o, *script, db, plugin);
        } else if (headless) {
            status = runHeadless(o, db, plugin);
        } else {
            plugin.dbSync(nullptr, db.handle(), nullptr);
            plugin.openReport(nullptr, o.nonModal ? 0 : 1);
            if (o.nonModal)
                waitForReportWindows();
            plugin.libExit();
        }
        plugin.unload();
        if (o.inTransaction)
            db.commitTransaction();
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pendrec-host: %s\n", e.what());
        return 1;
    }
}
