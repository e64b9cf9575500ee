// pendrec-host as a scheduled job runs it (--pdf, --xlsx, --script): the previous file survives
// any failed run, a report never prints filters the user could not have set, a script never acts
// behind an open dialog or crashes on its text, and the exit status and the last line of standard
// error say what happened.

#include "HostRun.h"

#include "erp/sqlite/KovraErp.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using namespace host_run;

// All companies at the demo's reference date: rows to print.
const QStringList kRows = {QStringLiteral("--set"),   QStringLiteral("cbxEmpresa=0"),
                           QStringLiteral("--check"), QStringLiteral("cbxDataBase"),
                           QStringLiteral("--set"),   QStringLiteral("edtDataBase=15/03/2024")};
// A base date before any title of the demo: nothing to print.
const QStringList kNoRows = {QStringLiteral("--set"),   QStringLiteral("cbxEmpresa=0"),
                             QStringLiteral("--check"), QStringLiteral("cbxDataBase"),
                             QStringLiteral("--set"),   QStringLiteral("edtDataBase=01/01/1990")};

const QByteArray kYesterday = "yesterday's report, kept until a new one is complete\n";

QString writeOld(const QString& path, int mode) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(kYesterday);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    return path;
}

QByteArray yesterday() {
    return QCryptographicHash::hash(kYesterday, QCryptographicHash::Sha256);
}

int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

Result runTo(const QString& option, const QString& file, const QStringList& more) {
    Invocation r;
    r.arguments = QStringList{option, file} + more;
    return run(r);
}

// A private tmpfs of `size` on `folder` can be mounted by this user (in a namespace of its own).
bool privateTmpfs(const QString& folder, const char* size) {
    return QProcess::execute(QStringLiteral("unshare"),
                             {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("mount -t tmpfs -o size=%1 tmpfs \"$0\"")
                                  .arg(QString::fromLatin1(size)),
                              folder}) == 0;
}

// ---------------------------------------------------------------------------------------------
// The target file

TEST(BatchHost, FailedRunKeepsThePreviousFileByteForByte) {
    struct Case {
        const char* name;
        const char* option;
        const char* file;
        QStringList filters;
        const char* why;
    };
    const Case cases[] = {
        {"no rows, PDF", "--pdf", "report.pdf", kNoRows,
         "ATENÇÃO: Não há dados a serem impressos."},
        {"no rows, workbook", "--xlsx", "report.xlsx", kNoRows,
         "ATENÇÃO: Não há dados a serem impressos."},
        // The window refuses the currency (its message answered) and empties the field: the
        // report would print every currency under a job that asked for one.
        {"refused filter, PDF", "--pdf", "report.pdf",
         kRows + QStringList{QStringLiteral("--set"), QStringLiteral("edtMoeda=99")},
         "a filter was refused: Indice inválido ou não cadastrado."},
        {"accounting check, PDF", "--pdf", "report.pdf",
         kRows + QStringList{QStringLiteral("--ctb-online"), QStringLiteral("2")},
         "the accounting check failed with 2 inconsistencies: ORA-20100: CTB_ONLINE - A "
         "contabilização on-line encontrou 2 inconsistência(s)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString old = writeOld(dir.filePath(QString::fromLatin1(c.file)), 0640);
        const Result r = runTo(QString::fromLatin1(c.option), old, c.filters);
        EXPECT_EQ(r.status, 1) << r.errors.toStdString();
        EXPECT_EQ(digest(old), yesterday());
        EXPECT_EQ(modeOf(old), 0640);
        EXPECT_EQ(filesIn(dir.path()), QStringList{QString::fromLatin1(c.file)})
            << "no part file left";
        // The last line says that nothing was written, where, and why.
        const QString kind = QString::fromLatin1(c.option) == QLatin1String("--pdf")
                                 ? QStringLiteral("PDF")
                                 : QStringLiteral("workbook");
        EXPECT_EQ(r.lastLine(), QStringLiteral("pendrec-host: no %1 was written to %2: %3")
                                    .arg(kind, old, QString::fromUtf8(c.why)))
            << r.errors.toStdString();
    }
}

TEST(BatchHost, WrittenReportReplacesTheFileAndKeepsItsMode) {
    for (const char* file : {"report.pdf", "report.xlsx"}) {
        SCOPED_TRACE(file);
        QTemporaryDir dir;
        const QString old = writeOld(dir.filePath(QString::fromLatin1(file)), 0640);
        const bool pdf = QString::fromLatin1(file).endsWith(QLatin1String(".pdf"));
        Invocation run;
        run.arguments =
            QStringList{pdf ? QStringLiteral("--pdf") : QStringLiteral("--xlsx"), old} + kRows;
        // As on a machine without a desktop session, where a scheduler mails whatever the job
        // prints: a clean run prints its last line only.
        run.environment = {QStringLiteral("XDG_RUNTIME_DIR=")};
        const Result r = host_run::run(run);
        ASSERT_EQ(r.status, 0) << r.errors.toStdString();
        EXPECT_EQ(r.errors, QStringLiteral("pendrec-host: report written to %1\n").arg(old));
        EXPECT_GT(QFileInfo(old).size(), kYesterday.size());
        if (pdf)
            EXPECT_TRUE(pdfText(old).contains(QStringLiteral("Data Base: 15/03/2024")));
        EXPECT_EQ(modeOf(old), 0640) << "the replaced file's permissions stay";
        EXPECT_EQ(filesIn(dir.path()), QStringList{QString::fromLatin1(file)});
    }
}

TEST(BatchHost, ReadOnlyTargetIsRefusedNamingIt) {
    for (const char* file : {"report.pdf", "report.xlsx"}) {
        SCOPED_TRACE(file);
        QTemporaryDir dir;
        const QString old = writeOld(dir.filePath(QString::fromLatin1(file)), 0444);
        const QByteArray before = digest(old);
        const bool pdf = QString::fromLatin1(file).endsWith(QLatin1String(".pdf"));
        const Result r =
            runTo(pdf ? QStringLiteral("--pdf") : QStringLiteral("--xlsx"), old, kRows);
        EXPECT_EQ(r.status, 1) << r.errors.toStdString();
        EXPECT_EQ(r.lastLine(),
                  QStringLiteral("pendrec-host: Cannot write %1: the file is read-only").arg(old));
        EXPECT_EQ(digest(old), before);
        EXPECT_EQ(modeOf(old), 0444);
        EXPECT_EQ(filesIn(dir.path()), QStringList{QString::fromLatin1(file)});
    }
}

// As an ordinary user (nobody), the files and folders that user may not write are refused with
// the system's reason, and a folder of its own is written as usual.
TEST(BatchHost, UnprivilegedUserIsRefusedWhatItMayNotWrite) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the host as another user";
    const QStringList asNobody = {QStringLiteral("--reuid=nobody"),
                                  QStringLiteral("--regid=nogroup"),
                                  QStringLiteral("--clear-groups")};
    if (QProcess::execute(QStringLiteral("setpriv"),
                          asNobody + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                                 QStringLiteral("test -x \"$0\" && test -r \"$1\""),
                                                 QStringLiteral(PENDREC_HOST),
                                                 QStringLiteral(PENDREC_PLUGIN)}) != 0)
        GTEST_SKIP() << "the user nobody cannot run this build (setpriv, or a private folder)";
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    // The user's own copy of the database: the host writes its session rows there.
    const QString shared = dir.filePath(QStringLiteral("shared"));
    QDir().mkpath(shared);
    ::chmod(QFile::encodeName(shared).constData(), 01777);
    const QString database = shared + QStringLiteral("/demo.db");
    ASSERT_TRUE(QFile::copy(demoDb(), database));
    ::chmod(QFile::encodeName(database).constData(), 0666);
    const QString owned = dir.filePath(QStringLiteral("owned"));
    QDir().mkpath(owned);
    ::chmod(QFile::encodeName(owned).constData(), 0755);
    const QString rootsFile = writeOld(shared + QStringLiteral("/roots.pdf"), 0644);

    struct Case {
        const char* name;
        QString target;
        int status;
        QString lastLine;
    };
    const Case cases[] = {
        {"a folder of root's", owned + QStringLiteral("/new.pdf"), 1,
         QStringLiteral("pendrec-host: Cannot write %1/new.pdf: Permission denied").arg(owned)},
        {"a file of root's", rootsFile, 1,
         QStringLiteral("pendrec-host: Cannot write %1: Permission denied").arg(rootsFile)},
        {"a file of its own", shared + QStringLiteral("/mine.pdf"), 0,
         QStringLiteral("pendrec-host: report written to %1/mine.pdf").arg(shared)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Invocation r;
        r.database = database;
        r.program = QStringLiteral("setpriv");
        r.wrapperArguments = asNobody;
        r.environment = {QStringLiteral("HOME=") + shared};
        r.arguments = QStringList{QStringLiteral("--pdf"), c.target} + kRows;
        const Result result = run(r);
        EXPECT_EQ(result.status, c.status) << result.errors.toStdString();
        EXPECT_EQ(result.lastLine(), c.lastLine) << result.errors.toStdString();
    }
    EXPECT_EQ(digest(rootsFile), yesterday());
    EXPECT_EQ(filesIn(owned), QStringList());
}

// A disk that fills up while the report is written leaves the previous file as it was, and the
// message names the target, not the hidden part file.
TEST(BatchHost, FullDiskKeepsThePreviousFile) {
    struct Case {
        const char* option;
        const char* file;
        const char* message; // before the target's name
    };
    const Case cases[] = {
        {"--pdf", "out.pdf", "Cannot write "},
        {"--xlsx", "out.xlsx", "Cannot write the workbook "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir outDir;
        const QString name = QString::fromLatin1(c.file);
        const QString out = outDir.filePath(name);
        Invocation r;
        r.arguments = QStringList{QString::fromLatin1(c.option), out} + kRows;
        // 8 KiB: the old file takes one page, the new one does not fit in the other.
        const bool tmpfs = privateTmpfs(outDir.path(), "8k");
        if (tmpfs) {
            // The old file is made inside the host's own mount; the shell reports what is left.
            r.program = QStringLiteral("unshare");
            r.wrapperArguments = {
                QStringLiteral("-rm"),
                QStringLiteral("sh"),
                QStringLiteral("-c"),
                QStringLiteral("d=$1; f=$2; shift 2; mount -t tmpfs -o size=8k tmpfs \"$d\" || "
                               "exit 99; printf '%s' \"$OLD\" > \"$d/$f\"; \"$@\"; s=$?; echo "
                               "left:; ls -A \"$d\"; cat \"$d/$f\"; exit $s"),
                QStringLiteral("sh"),
                outDir.path(),
                name};
            r.environment = {QStringLiteral("OLD=") + QString::fromUtf8(kYesterday)};
        } else {
            // Without a mount of its own, a file size limit; the workbook's temporary files
            // would hit it before the target does, so only the PDF is tried.
            if (name.endsWith(QLatin1String(".xlsx")))
                continue;
            writeOld(out, 0644);
            r.childSetup = [] {
                const rlimit limit{64 * 1024, 64 * 1024};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            };
        }
        const Result result = run(r);
        ASSERT_NE(result.status, 99) << "tmpfs not mounted";
        EXPECT_EQ(result.status, 1) << result.errors.toStdString();
        const QString reason =
            tmpfs ? QStringLiteral("No space left on device") : QStringLiteral("File too large");
        EXPECT_TRUE(result.lastLine().endsWith(QString::fromLatin1(c.message) +
                                               QStringLiteral("%1: %2").arg(out, reason)))
            << result.errors.toStdString();
        // The workbook library's own lines stay off standard error: the last line says it.
        EXPECT_FALSE(result.errors.contains(QStringLiteral("[ERROR]")))
            << result.errors.toStdString();
        if (tmpfs) {
            EXPECT_EQ(result.output,
                      QStringLiteral("left:\n%1\n").arg(name) + QString::fromUtf8(kYesterday));
        } else {
            EXPECT_EQ(filesIn(outDir.path()), QStringList{name});
            EXPECT_EQ(digest(out), yesterday());
        }
    }
}

// The part file of a killed run is "TARGET.part-HOST-PID-N"; the next run into the same folder
// removes those of this machine's dead processes, and no other file.
TEST(BatchHost, NextRunRemovesThePartFilesOfDeadProcesses) {
    QString host = QSysInfo::machineHostName();
    host.replace(QLatin1Char('-'), QLatin1Char('_'));
    // No process can have a number above the system's largest.
    QFile pidMax(QStringLiteral("/proc/sys/kernel/pid_max"));
    ASSERT_TRUE(pidMax.open(QIODevice::ReadOnly));
    const qint64 dead = pidMax.readAll().trimmed().toLongLong() + 1;
    // The workbook's part files are named and removed as the PDF's are.
    for (const char* option : {"--pdf", "--xlsx"}) {
        SCOPED_TRACE(option);
        const QString ext = QString::fromLatin1(option).mid(2);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.") + ext);
        const QString deadPart = QStringLiteral("out.%1.part-%2-%3-1").arg(ext, host).arg(dead);
        // A part of a part (a script's print into its staged file).
        const QString deadNested =
            QStringLiteral("out.%1.part-%2-%3-1.part-%2-%3-2").arg(ext, host).arg(dead);
        const QStringList kept = {
            QStringLiteral("out.%1.part-%2-%3-1")
                .arg(ext, host)
                .arg(::getpid()), // alive: this test
            QStringLiteral("out.%1.part-other_machine-%2-1")
                .arg(ext)
                .arg(dead),                                                   // another machine's
            QStringLiteral("other.%1.part-%2-%3-1").arg(ext, host).arg(dead), // another target's
        };
        for (const QString& name : kept + QStringList{deadPart, deadNested})
            writeOld(dir.filePath(name), 0644);
        const Result r = runTo(QString::fromLatin1(option), out, kRows);
        ASSERT_EQ(r.status, 0) << r.errors.toStdString();
        QStringList expected = kept + QStringList{QStringLiteral("out.") + ext};
        expected.sort();
        EXPECT_EQ(filesIn(dir.path()), expected);
    }
}

// A run killed while it writes leaves its part file; the next run removes it and writes the
// report. (A run that renames its file before the kill lands is tried again.)
TEST(BatchHost, PartFileOfAKilledRunIsRemovedByTheNextRun) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    QStringList left;
    for (int attempt = 0; attempt < 5 && left.isEmpty(); ++attempt) {
        QProcess host;
        host.setProcessEnvironment(environment());
        host.start(QStringLiteral(PENDREC_HOST),
                   baseArguments() + QStringList{QStringLiteral("--pdf"), out} + kRows);
        ASSERT_TRUE(host.waitForStarted());
        QElapsedTimer t;
        t.start();
        while (host.state() == QProcess::Running && t.elapsed() < 60000 &&
               QDir(dir.path()).entryList({QStringLiteral("out.pdf.part-*")}).isEmpty())
            QThread::usleep(200);
        ::kill(pid_t(host.processId()), SIGKILL);
        host.waitForFinished();
        left = QDir(dir.path()).entryList({QStringLiteral("out.pdf.part-*")}, QDir::Files);
    }
    ASSERT_EQ(left.size(), 1) << "no run was caught while writing";
    QString host = QSysInfo::machineHostName();
    host.replace(QLatin1Char('-'), QLatin1Char('_'));
    EXPECT_TRUE(left[0].startsWith(QStringLiteral("out.pdf.part-%1-").arg(host)))
        << left[0].toStdString();

    const Result r = runTo(QStringLiteral("--pdf"), out, kRows);
    ASSERT_EQ(r.status, 0) << r.errors.toStdString();
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("out.pdf")});
}

// What stands at the target decides: only a regular file (or a symbolic link to one, which is
// replaced, not followed) is replaced; a file the run itself reads never is.
TEST(BatchHost, TargetsThatAreNoOrdinaryReportFileAreRefused) {
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("victim.db"));
    ASSERT_TRUE(QFile::copy(demoDb(), database));
    const QString plugin = dir.filePath(QStringLiteral("plugin.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PENDREC_PLUGIN), plugin));
    const QString fifo = dir.filePath(QStringLiteral("fifo.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString linked = writeOld(dir.filePath(QStringLiteral("linked.pdf")), 0644);
    const QString link = dir.filePath(QStringLiteral("link.pdf"));
    ASSERT_TRUE(QFile::link(linked, link));
    const QString dangling = dir.filePath(QStringLiteral("dangling.pdf"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nothing")), dangling));
    const QString folder = dir.filePath(QStringLiteral("folder.xlsx"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A device node of the test's own (the null device's numbers), never the system's: a host
    // that replaced it would leave the machine without /dev/null. Only root may make one.
    const QString device = dir.filePath(QStringLiteral("null.pdf"));
    const bool haveDevice =
        ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const auto typeOf = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & S_IFMT)
                                                                      : -1;
    };
    struct Case {
        const char* name;
        QString option, target;
        QStringList more;
        int status;
        QString lastLine;
        std::function<void()> after;
    };
    const QByteArray databaseBefore = digest(database), pluginBefore = digest(plugin);
    const Case cases[] = {
        {"the database",
         QStringLiteral("--pdf"),
         database,
         {},
         2,
         QStringLiteral("Cannot write %1: it is the database this run reads").arg(database),
         [&] { EXPECT_EQ(digest(database), databaseBefore); }},
        {"the plug-in",
         QStringLiteral("--xlsx"),
         plugin,
         {QStringLiteral("--plugin"), plugin},
         2,
         QStringLiteral("Cannot write %1: this run has the file loaded").arg(plugin),
         [&] { EXPECT_EQ(digest(plugin), pluginBefore); }},
        {"a FIFO",
         QStringLiteral("--pdf"),
         fifo,
         {},
         2,
         QStringLiteral("Cannot write %1: it is a FIFO, not a regular file").arg(fifo),
         [&] { EXPECT_EQ(typeOf(fifo), int(S_IFIFO)); }},
        {"a device",
         QStringLiteral("--pdf"),
         device,
         {},
         2,
         QStringLiteral("Cannot write %1: it is a character device, not a regular file")
             .arg(device),
         [&] { EXPECT_EQ(typeOf(device), int(S_IFCHR)); }},
        {"a folder",
         QStringLiteral("--xlsx"),
         folder,
         {},
         2,
         QStringLiteral("Cannot write %1: it is a folder").arg(folder),
         [&] { EXPECT_EQ(typeOf(folder), int(S_IFDIR)); }},
        {"a dangling symbolic link",
         QStringLiteral("--pdf"),
         dangling,
         {},
         2,
         QStringLiteral("Cannot write %1: it is a symbolic link to nothing").arg(dangling),
         [&] { EXPECT_EQ(typeOf(dangling), int(S_IFLNK)); }},
        // The link itself is replaced; the file it pointed to stays as it was.
        {"a symbolic link to a file",
         QStringLiteral("--pdf"),
         link,
         {},
         0,
         QStringLiteral("report written to ") + link,
         [&] {
             EXPECT_EQ(typeOf(link), int(S_IFREG));
             EXPECT_EQ(digest(linked), yesterday());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.target == device && !haveDevice)
            continue; // not root, or no device nodes here
        if (c.target == device && !haveDevice)
            continue; // not root, or no device nodes here
        Invocation r;
        r.database = database;
        r.arguments = QStringList{c.option, c.target} + kRows + c.more;
        const Result result = run(r);
        EXPECT_EQ(result.status, c.status) << result.errors.toStdString();
        EXPECT_EQ(result.lastLine(), QStringLiteral("pendrec-host: ") + c.lastLine)
            << result.errors.toStdString();
        c.after();
    }
    for (const QString& name : filesIn(dir.path()))
        EXPECT_FALSE(name.contains(QLatin1String(".part-"))) << name.toStdString();
}

// The rename is the commit point: the part file is on disk before it (fsync), and the folder that
// holds the new name after it. Seen through the system calls the run makes (strace).
TEST(BatchHost, PartFileIsSyncedBeforeTheRenameAndTheFolderAfter) {
    if (QProcess::execute(
            QStringLiteral("strace"),
            {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "no strace, or no tracing allowed here";
    for (const char* file : {"report.pdf", "report.xlsx"}) {
        SCOPED_TRACE(file);
        QTemporaryDir dir;
        const QString out = writeOld(dir.filePath(QString::fromLatin1(file)), 0644);
        const QString trace = dir.filePath(QStringLiteral("trace.txt"));
        const bool pdf = QString::fromLatin1(file).endsWith(QLatin1String(".pdf"));
        Invocation r;
        r.program = QStringLiteral("strace");
        r.wrapperArguments = {QStringLiteral("-f"),
                              QStringLiteral("-y"),
                              QStringLiteral("-qq"),
                              QStringLiteral("-e"),
                              QStringLiteral("trace=fsync,fdatasync,rename,renameat,renameat2"),
                              QStringLiteral("-o"),
                              trace};
        r.arguments =
            QStringList{pdf ? QStringLiteral("--pdf") : QStringLiteral("--xlsx"), out} + kRows;
        const Result result = run(r);
        ASSERT_EQ(result.status, 0) << result.errors.toStdString();
        QFile f(trace);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // "PID fsync(12</folder/report.pdf.part-host-123-1>) = 0", "PID rename("…part…", "…") = 0"
        int syncedPart = -1, renamed = -1, syncedFolder = -1;
        const QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'));
        const QString part = out + QStringLiteral(".part-");
        for (int i = 0; i < lines.size(); ++i) {
            const QString& l = lines[i];
            const bool sync =
                l.contains(QLatin1String("fsync(")) || l.contains(QLatin1String("fdatasync("));
            if (sync && l.contains(QLatin1Char('<') + part) && l.endsWith(QLatin1String("= 0")))
                syncedPart = i;
            else if (l.contains(QLatin1String("rename")) && l.contains(part) &&
                     l.contains(QLatin1Char('"') + out + QLatin1Char('"')) &&
                     l.endsWith(QLatin1String("= 0")))
                renamed = i;
            else if (sync && renamed >= 0 &&
                     l.contains(QLatin1Char('<') + dir.path() + QLatin1Char('>')))
                syncedFolder = i;
        }
        EXPECT_GE(syncedPart, 0) << "the part file is synced";
        EXPECT_GT(renamed, syncedPart) << "before the rename";
        EXPECT_GT(syncedFolder, renamed) << "and the folder after it";
        EXPECT_NE(digest(out), yesterday());
    }
}

// Run by root, a report replacing another user's file keeps its owner, group and permissions,
// and the next reader is the one the file was meant for.
TEST(BatchHost, ReplacedFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    for (const char* file : {"report.pdf", "report.xlsx"}) {
        SCOPED_TRACE(file);
        QTemporaryDir dir;
        const QString old = writeOld(dir.filePath(QString::fromLatin1(file)), 0640);
        ASSERT_EQ(::chown(QFile::encodeName(old).constData(), 65534, 65534), 0);
        const bool pdf = QString::fromLatin1(file).endsWith(QLatin1String(".pdf"));
        const Result r =
            runTo(pdf ? QStringLiteral("--pdf") : QStringLiteral("--xlsx"), old, kRows);
        ASSERT_EQ(r.status, 0) << r.errors.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(old).constData(), &st), 0);
        EXPECT_NE(digest(old), yesterday());
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
        EXPECT_EQ(int(st.st_mode & 07777), 0640);
    }
}

// A file size limit (ulimit -f) and the signals a scheduler stops a job with end the run as a
// failure: the previous file as it was, no part file, and a last line that says why. The host
// itself must take care of SIGXFSZ: the limit's default action kills it without a word.
TEST(BatchHost, FileSizeLimitAndStopSignalsEndTheRunWithAReason) {
    struct Case {
        const char* name;
        const char* option;
        const char* file;
        int signal; // sent once the part file is there; 0: a file size limit set then instead
        int status;
        QString lastLine; // its start; OUT is the target
    };
    const Case cases[] = {
        {"size limit, PDF", "--pdf", "out.pdf", 0, 1,
         QStringLiteral(
             "pendrec-host: no PDF was written to OUT: Cannot write OUT: File too large")},
        {"size limit, workbook", "--xlsx", "out.xlsx", 0, 1,
         QStringLiteral("pendrec-host: no workbook was written to OUT: Cannot write the workbook "
                        "OUT: File too large")},
        {"SIGTERM, PDF", "--pdf", "out.pdf", SIGTERM, 143,
         QStringLiteral("pendrec-host: stopped by TERM; nothing was written to OUT")},
        {"SIGTERM, workbook", "--xlsx", "out.xlsx", SIGTERM, 143,
         QStringLiteral("pendrec-host: stopped by TERM; nothing was written to OUT")},
        {"SIGINT, PDF", "--pdf", "out.pdf", SIGINT, 130,
         QStringLiteral("pendrec-host: stopped by INT; nothing was written to OUT")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString name = QString::fromLatin1(c.file);
        const QString out = writeOld(dir.filePath(name), 0644);
        const QStringList arguments =
            baseArguments() + QStringList{QString::fromLatin1(c.option), out} + kRows;
        // Sent while the part file is being written (the database is open and written by then,
        // and stays under the limit); a run that ends first is tried again.
        int status = -1;
        QString errors;
        bool caught = false;
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            QProcess host;
            host.setProcessEnvironment(environment());
            host.start(QStringLiteral(PENDREC_HOST), arguments);
            ASSERT_TRUE(host.waitForStarted());
            QElapsedTimer t;
            t.start();
            while (!host.waitForFinished(0) && t.elapsed() < 60000 &&
                   !(caught = !QDir(dir.path())
                                   .entryList({name + QStringLiteral(".part-*")}, QDir::Files)
                                   .isEmpty()))
                QThread::usleep(100);
            const pid_t pid = pid_t(host.processId());
            caught = caught && pid > 0;
            if (caught && c.signal != 0)
                ::kill(pid, c.signal);
            if (caught && c.signal == 0) {
                // ulimit -f 0 from here on: every further write past the start of a file fails.
                const rlimit limit{1, 1};
                ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0);
            }
            host.waitForFinished(60000);
            status = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
            errors = QString::fromLocal8Bit(host.readAllStandardError());
            if (!caught)
                writeOld(out, 0644);
        }
        ASSERT_TRUE(caught) << "no run was caught while writing";
        EXPECT_EQ(status, c.status) << errors.toStdString();
        const QStringList lines = errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QString expected = c.lastLine;
        expected.replace(QStringLiteral("OUT"), out);
        EXPECT_EQ(lines.isEmpty() ? QString() : lines.constLast(), expected)
            << errors.toStdString();
        EXPECT_EQ(filesIn(dir.path()), QStringList{name}) << "no part file left";
        EXPECT_EQ(digest(out), yesterday());
    }
}

// ---------------------------------------------------------------------------------------------
// Controls the user could not set

TEST(BatchHost, DisabledOrReadOnlyControlsAreRefused) {
    struct Case {
        const char* name;
        QStringList options;
        QByteArray script;
        QString lastLineEnd;
    };
    const Case cases[] = {
        // Without "Data Base" checked the report uses today: a date written there would print in
        // the header beside today's figures.
        {"--set on a read-only date",
         {QStringLiteral("--set"), QStringLiteral("edtDataBase=01/06/2026")},
         {},
         QStringLiteral("edtDataBase is read-only")},
        {"--set on a disabled field",
         {QStringLiteral("--set"), QStringLiteral("EDT_Instrucao=3")},
         {},
         QStringLiteral("EDT_Instrucao is disabled")},
        {"--check on a disabled radio button",
         {QStringLiteral("--check"), QStringLiteral("RDB_Instrucao")},
         {},
         QStringLiteral("RDB_Instrucao is disabled")},
        {"script set on a disabled field",
         {},
         "set EDT_Instrucao 3\n",
         QStringLiteral("line 1: EDT_Instrucao is disabled")},
        {"script type on a read-only date",
         {},
         "# the date first\ntype edtDataBase 01/06/2026\n",
         QStringLiteral("line 2: edtDataBase is read-only")},
        {"script check on a disabled radio button",
         {},
         "check RDB_Historico\n",
         QStringLiteral("line 1: RDB_Historico is disabled")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.pdf"));
        const Result r = c.script.isEmpty() ? runTo(QStringLiteral("--pdf"), out, c.options)
                                            : runScript(c.script + "print\n", dir.path(),
                                                        {QStringLiteral("--pdf"), out});
        EXPECT_EQ(r.status, 2) << r.errors.toStdString();
        EXPECT_TRUE(r.lastLine().startsWith(QLatin1String("pendrec-host: ")));
        EXPECT_TRUE(r.lastLine().endsWith(c.lastLineEnd)) << r.errors.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
}

// A filter is printed only as it was asked for: a value the control did not take as written is a
// mistake in the job (status 2, naming the control, the value and what it took), one the window
// refused with its message is a refused filter (status 1), and neither prints.
TEST(BatchHost, ValuesTheControlDoesNotTakeOrTheWindowRefusesAreNotPrinted) {
    struct Case {
        const char* name;
        QStringList options; // with --pdf
        QByteArray script;   // or a script, with --pdf
        int status;
        QString lastLineEnd;
        bool written = false;
    };
    const auto set = [](const char* assignment) {
        return QStringList{QStringLiteral("--set"), QString::fromUtf8(assignment)};
    };
    const Case cases[] = {
        // The customer box takes digits only: it kept what it could, or nothing ("every customer").
        {"letters",
         set("edtCliente=abc"),
         {},
         2,
         QStringLiteral("edtCliente: asked for \"abc\", the control took \"\"")},
        {"digits and a letter",
         set("edtCliente=12x3"),
         {},
         2,
         QStringLiteral("edtCliente: asked for \"12x3\", the control took \"123\"")},
        {"a decimal point",
         set("edtCliente=5.7"),
         {},
         2,
         QStringLiteral("edtCliente: asked for \"5.7\", the control took \"57\"")},
        {"full-width digits",
         set("edtCliente=５７"),
         {},
         2,
         QStringLiteral("edtCliente: asked for \"５７\", the control took \"\"")},
        // The date box's mask cut the year.
        {"a date too long",
         kRows + set("edtDataBase=01/06/20261"),
         {},
         2,
         QStringLiteral("edtDataBase: asked for \"01/06/20261\", the control took \"01/06/2026\"")},
        {"a check box state that is no state",
         set("cbxDataBase=sim"),
         {},
         2,
         QStringLiteral("cbxDataBase: \"sim\" is not a check box state (1/0, true/false, yes/no, "
                        "on/off)")},
        {"a check box state", kRows + set("cbxDataBase=yes"), {}, 0, QString(), true},
        {"a refused value, --set",
         set("edtMatriz=987654"),
         {},
         1,
         QStringLiteral("a filter was refused: Este \"CNPJ\" não pertence a uma matriz!")},
        // The script stops at the line whose value was refused: the print after it never runs.
        {"a refused value, script",
         {},
         "set edtMatriz 987654\nprint\n",
         1,
         QStringLiteral("line 1: the value was refused: Este \"CNPJ\" não pertence a uma matriz!")},
        {"a refused value the script answers",
         {},
         "set cbxEmpresa 0\ntype edtMatriz 987654\nleave edtMatriz\nanswer ok\nprint\n",
         0,
         QString(),
         true},
        {"a value not taken, script",
         {},
         "set edtCliente 12x3\nprint\n",
         2,
         QStringLiteral("line 1: edtCliente: asked for \"12x3\", the control took \"123\"")},
        {"a script that never prints",
         {},
         "set cbxEmpresa 0\n",
         2,
         QStringLiteral("the script ended without printing to OUT")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.pdf"));
        const Result r = c.script.isEmpty()
                             ? runTo(QStringLiteral("--pdf"), out, c.options)
                             : runScript(c.script, dir.path(), {QStringLiteral("--pdf"), out});
        EXPECT_EQ(r.status, c.status) << r.errors.toStdString();
        QString end = c.lastLineEnd;
        end.replace(QStringLiteral("OUT"), out);
        if (c.status != 0)
            EXPECT_TRUE(r.lastLine().endsWith(end)) << r.errors.toStdString();
        EXPECT_EQ(QFile::exists(out), c.written);
    }
}

// A script's print lines write beside the target; the target is replaced only once the whole
// script has held, so that a failed expect after a print leaves the previous file.
TEST(BatchHost, ScriptReplacesItsFileOnlyWhenTheWholeScriptHeld) {
    struct Case {
        const char* name;
        QByteArray script;
        int status;
        QString lastLine; // OUT is the target
    };
    const Case cases[] = {
        {"an expect after the print fails", "set cbxEmpresa 0\nprint\nexpect txtGrupo Nada\n", 1,
         QStringLiteral("line 3: expect txtGrupo: \"< Todos >\", not \"Nada\" (OUT was left as it "
                        "was)")},
        {"a line after the print cannot run", "set cbxEmpresa 0\nprint\nclick NoSuchButton\n", 2,
         QStringLiteral("line 3: no control named NoSuchButton (OUT was left as it was)")},
        {"every line held", "set cbxEmpresa 0\nprint\nexpect txtGrupo < Todos >\n", 0,
         QStringLiteral("pendrec-host: report written to OUT")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString out = writeOld(dir.filePath(QStringLiteral("out.pdf")), 0640);
        const Result r = runScript(c.script, dir.path(), {QStringLiteral("--pdf"), out});
        EXPECT_EQ(r.status, c.status) << r.errors.toStdString();
        QString end = c.lastLine;
        end.replace(QStringLiteral("OUT"), out);
        EXPECT_TRUE(r.lastLine().endsWith(end)) << r.errors.toStdString();
        EXPECT_EQ(digest(out) == yesterday(), c.status != 0);
        EXPECT_EQ(modeOf(out), 0640);
        EXPECT_EQ(filesIn(dir.path()),
                  (QStringList{QStringLiteral("out.pdf"), QStringLiteral("script.txt")}));
    }
}

// ---------------------------------------------------------------------------------------------
// Scripts

// With a picker open, the window behind it is out of reach: only expect reads it.
TEST(BatchHost, ScriptLinesBehindAnOpenDialogStop) {
    struct Case {
        const char* script;
        int status;
        const char* lastLineEnd;
    };
    const Case cases[] = {
        {"click btnGrupo\nclick btnMoeda\n", 2,
         "line 2: btnMoeda is in F_RPendenteReceberV2, behind the open dialog F_PesquisaGlobal5: "
         "close the dialog first (only expect may read it)"},
        {"click btnGrupo\ntype edtGrupo 10\n", 2, "line 2: edtGrupo is in F_RPendenteReceberV2"},
        {"click btnGrupo\nset rdgAgrupamento 1\n", 2,
         "line 2: rdgAgrupamento is in F_RPendenteReceberV2"},
        {"click btnGrupo\nprint\n", 2,
         "line 2: print reaches the report window, behind the open dialog F_PesquisaGlobal5: "
         "close the dialog first"},
        // Reading is allowed; a dialog left open at the end means the script did not finish.
        {"click btnGrupo\nexpect txtGrupo < Todos >\n", 2,
         "the script ended with the dialog F_PesquisaGlobal5 open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        QTemporaryDir dir;
        const Result r = runScript(
            c.script, dir.path(), {QStringLiteral("--pdf"), dir.filePath(QStringLiteral("o.pdf"))});
        EXPECT_EQ(r.status, c.status) << r.errors.toStdString();
        EXPECT_TRUE(r.lastLine().contains(QString::fromUtf8(c.lastLineEnd)))
            << r.errors.toStdString();
        EXPECT_FALSE(r.errors.contains(QStringLiteral("Recursive call"))) << r.errors.toStdString();
    }
}

TEST(BatchHost, ScriptTypesAnyUnicodeText) {
    QTemporaryDir dir;
    const QByteArray text = "ação 日本 😀 ß";
    const Result r = runScript("click btnGrupo\ntype Word_Search " + text +
                                   "\nexpect Word_Search " + text + "\nkey Word_Search Escape\n",
                               dir.path());
    EXPECT_EQ(r.status, 0) << r.errors.toStdString();
    EXPECT_FALSE(r.errors.contains(QStringLiteral("expect"))) << r.errors.toStdString();
}

TEST(BatchHost, ScriptTextThatCannotBeTypedIsRefusedWithItsLine) {
    struct Case {
        QByteArray script;
        const char* lastLineEnd;
    };
    const Case cases[] = {
        {"click btnGrupo\ntype Word_Search a\tb\n",
         "line 2: Word_Search: the text holds the control character U+0009, which no key types"},
        {"# Latin-1, not UTF-8\ntype edtGrupo a\xe7\xe3o\n", "line 2: the line is not UTF-8 text"},
        // NEL (U+0085) and the other C1 controls are no more typable than the C0 ones.
        {"click btnGrupo\ntype Word_Search a\xc2\x85"
         "b\n",
         "line 2: Word_Search: the text holds the control character U+0085, which no key types"},
        {"set edtGrupo 1\xc2\x9b"
         "2\n",
         "line 1: edtGrupo: the text holds the control character U+009b, which no key types"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        QTemporaryDir dir;
        const Result r = runScript(c.script, dir.path());
        EXPECT_EQ(r.status, 2) << r.errors.toStdString();
        EXPECT_TRUE(r.lastLine().endsWith(QString::fromUtf8(c.lastLineEnd)))
            << r.errors.toStdString();
    }
}

// The inconsistency list replaces the error window for a failed accounting check: a failure.
TEST(BatchHost, ScriptCountsTheAccountingInconsistencyListAsAFailure) {
    QTemporaryDir dir;
    const Result r = runScript("click B_Visualiza\n", dir.path(),
                               {QStringLiteral("--ctb-online"), QStringLiteral("3")});
    EXPECT_EQ(r.status, 1) << r.errors.toStdString();
    const QString failure = QStringLiteral(
        "line 1: the accounting check failed with 3 inconsistencies: ORA-20100: CTB_ONLINE - A "
        "contabilização on-line encontrou 3 inconsistência(s).");
    EXPECT_TRUE(r.errors.contains(QStringLiteral("pendrec-host: ") + failure))
        << r.errors.toStdString();
    EXPECT_TRUE(r.lastLine().endsWith(failure)) << r.errors.toStdString();
}

// ---------------------------------------------------------------------------------------------
// Exit status

// Every status of the table, each non-zero one with a last line that says why and never the
// password.
TEST(BatchHost, ExitStatusTable) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    const QString wrongPassword = QStringLiteral("not-the-password-4711");
    struct Case {
        const char* name;
        QStringList arguments;
        QStringList environment;
        int status;
        QString lastLine;
        QString database; // the test's demo database when empty
    };
    const QString missing = dir.filePath(QStringLiteral("mistyped.db"));
    const QString fifo = dir.filePath(QStringLiteral("fifo.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const Case cases[] = {
        {"written",
         QStringList{QStringLiteral("--pdf"), out} + kRows,
         {},
         0,
         QStringLiteral("pendrec-host: report written to ") + out},
        {"no rows",
         QStringList{QStringLiteral("--pdf"), out} + kNoRows,
         {},
         1,
         QStringLiteral("pendrec-host: no PDF was written to %1: ATENÇÃO: Não há dados a serem "
                        "impressos.")
             .arg(out)},
        {"wrong password",
         {QStringLiteral("--pdf"), out},
         {QStringLiteral("KOVRA_DEMO_PASSWORD=") + wrongPassword},
         1,
         QStringLiteral("ORA-01017")},
        {"unknown option",
         {QStringLiteral("--frobnicate")},
         {},
         2,
         QStringLiteral("pendrec-host: unknown argument --frobnicate (pendrec-host --help shows "
                        "the usage)")},
        {"no such control",
         {QStringLiteral("--pdf"), out, QStringLiteral("--check"), QStringLiteral("chkNada")},
         {},
         2,
         QStringLiteral("pendrec-host: no control named chkNada")},
        {"missing password",
         {QStringLiteral("--pdf"), out},
         {QStringLiteral("KOVRA_DEMO_PASSWORD=")},
         2,
         QStringLiteral("KOVRA_DEMO_PASSWORD is not set")},
        // A mistyped path is no new demo database to report on.
        {"no database",
         {QStringLiteral("--pdf"), out},
         {},
         2,
         QStringLiteral("pendrec-host: no database at %1 (use --create-demo to make the demo "
                        "database)")
             .arg(missing),
         missing},
        {"no plug-in",
         {QStringLiteral("--plugin"), QStringLiteral("/missing.so"), QStringLiteral("--pdf"), out},
         {},
         2,
         QStringLiteral("pendrec-host: --plugin: no file at /missing.so")},
        {"a negative count",
         {QStringLiteral("--ctb-online"), QStringLiteral("-1"), QStringLiteral("--pdf"), out},
         {},
         2,
         QStringLiteral("pendrec-host: --ctb-online needs a number of inconsistencies from 1 to "
                        "100000")},
        {"a value the control did not take",
         QStringList{QStringLiteral("--pdf"), out} + kRows +
             QStringList{QStringLiteral("--set"), QStringLiteral("edtCliente=12x3")},
         {},
         2,
         QStringLiteral("pendrec-host: edtCliente: asked for \"12x3\", the control took \"123\"")},
        {"a target that is no regular file",
         {QStringLiteral("--pdf"), fifo},
         {},
         2,
         QStringLiteral("pendrec-host: Cannot write %1: it is a FIFO, not a regular file")
             .arg(fifo)},
        {"a refused filter",
         QStringList{QStringLiteral("--pdf"), out} + kRows +
             QStringList{QStringLiteral("--set"), QStringLiteral("edtMatriz=987654")},
         {},
         1,
         QStringLiteral("a filter was refused: Este \"CNPJ\" não pertence a uma matriz!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(out);
        Invocation r;
        r.arguments = c.arguments;
        r.environment = c.environment;
        r.database = c.database;
        const Result result = run(r);
        EXPECT_EQ(result.status, c.status) << result.errors.toStdString();
        EXPECT_TRUE(result.lastLine().startsWith(QLatin1String("pendrec-host: ")));
        EXPECT_TRUE(result.lastLine().contains(c.lastLine)) << result.errors.toStdString();
        EXPECT_EQ(QFileInfo(out).size() > 0, c.status == 0);
        EXPECT_FALSE(QFile::exists(missing));
        for (const QString& secret : {QString::fromLatin1(kPassword), wrongPassword})
            EXPECT_FALSE(result.errors.contains(secret)) << result.errors.toStdString();
    }

    Invocation help;
    help.arguments = {QStringLiteral("--help")};
    const Result h = run(help);
    EXPECT_EQ(h.status, 0);
    EXPECT_TRUE(h.output.contains(QStringLiteral("75 the database stayed locked")))
        << h.output.toStdString();
}

// A caller that must not leave the password in the host's environment gives it on standard
// input; the setting is then not needed, and an empty input is a usage error.
TEST(BatchHost, PasswordFromStandardInput) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    struct Case {
        const char* name;
        QByteArray input;
        bool endsInput; // false: the input stays open after it, as a pipe the caller keeps
        int status;
        QString lastLine;
    };
    const QByteArray password(kPassword);
    const Case cases[] = {
        {"password given", password + '\n', true, 0,
         QStringLiteral("pendrec-host: report written to ") + out},
        // The first line is the password: the host does not wait for the end of the input.
        {"a line, the input left open", password + '\n', false, 0,
         QStringLiteral("pendrec-host: report written to ") + out},
        {"nothing given", QByteArray(), true, 2,
         QStringLiteral("pendrec-host: --password-stdin: no password on standard input")},
        // Not cut to a password that would log in as something else than what was given.
        {"longer than 4096 bytes", QByteArray(5000, 'p') + '\n', true, 2,
         QStringLiteral("pendrec-host: --password-stdin: the password is longer than 4096 bytes")},
        {"a NUL byte", password + '\0' + "rest\n", true, 2,
         QStringLiteral("pendrec-host: --password-stdin: the password holds a NUL byte")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(out);
        Invocation r;
        r.arguments =
            QStringList{QStringLiteral("--password-stdin"), QStringLiteral("--pdf"), out} + kRows;
        r.environment = {QStringLiteral("KOVRA_DEMO_PASSWORD=")};
        const QByteArray input = c.input;
        const bool endsInput = c.endsInput;
        r.childSetup = [input, endsInput] {
            // The input in a pipe; left open, the host itself holds its writing end, so that its
            // end never comes.
            int p[2];
            if (::pipe(p) != 0)
                return;
            if (::write(p[1], input.constData(), size_t(input.size())) != input.size())
                return;
            ::dup2(p[0], STDIN_FILENO);
            if (endsInput)
                ::close(p[1]);
        };
        const Result result = run(r);
        EXPECT_EQ(result.status, c.status) << result.errors.toStdString();
        EXPECT_EQ(result.lastLine(), c.lastLine) << result.errors.toStdString();
        EXPECT_EQ(QFileInfo(out).size() > 0, c.status == 0);
    }
}

// Another program holding the database past the wait: the status a scheduler retries on, whether
// the host's own login waited or a statement of the library did.
TEST(BatchHost, LockOutlastingTheWaitHasItsOwnStatus) {
    struct Case {
        const char* name;
        const char* lock;
        QStringList options;
    };
    const Case cases[] = {
        // In a rollback-journal database the writer's lock keeps readers out: the login waits.
        {"a writer holds the file", "BEGIN EXCLUSIVE", {}},
        // A reader lets the host and the report read, but keeps out the library's write of the
        // accounting inconsistencies.
        {"a reader holds the file",
         "BEGIN; SELECT COUNT(*) FROM sqlite_master",
         {QStringLiteral("--ctb-online"), QStringLiteral("2")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString database = dir.filePath(QStringLiteral("locked.db"));
        ASSERT_TRUE(QFile::copy(demoDb(), database));
        sqlite3* db = nullptr;
        sqlite3_open(database.toUtf8().constData(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=delete", nullptr, nullptr, nullptr);
        ASSERT_EQ(sqlite3_exec(db, c.lock, nullptr, nullptr, nullptr), SQLITE_OK);
        Invocation r;
        r.database = database;
        const QString out = dir.filePath(QStringLiteral("out.pdf"));
        r.arguments = QStringList{QStringLiteral("--pdf"), out} + kRows + c.options;
        const Result result = run(r);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        EXPECT_EQ(result.status, 75) << result.errors.toStdString();
        EXPECT_TRUE(result.lastLine().startsWith(
            QStringLiteral("pendrec-host: the database file %1 stayed locked").arg(database)))
            << result.errors.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
}

// ---------------------------------------------------------------------------------------------
// The preview's page cache

// A full temporary folder while the preview is made: the system's reason, and nothing left there.
TEST(BatchHost, PageCacheOnAFullTemporaryFolderGivesTheSystemsReason) {
    QTemporaryDir tmp;
    if (!privateTmpfs(tmp.path(), "8k"))
        GTEST_SKIP() << "no private tmpfs for this user";
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("script.txt"));
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write("set cbxEmpresa 0\ncheck cbxDataBase\nset edtDataBase 15/03/2024\nclick B_Visualiza\n");
    f.close();
    Invocation r;
    r.program = QStringLiteral("unshare");
    r.wrapperArguments = {
        QStringLiteral("-rm"),
        QStringLiteral("sh"),
        QStringLiteral("-c"),
        QStringLiteral("d=$1; shift; mount -t tmpfs -o size=8k tmpfs \"$d\" || exit 99; "
                       "TMPDIR=$d \"$@\"; s=$?; echo left:; find \"$d\" -type f; exit $s"),
        QStringLiteral("sh"),
        tmp.path()};
    r.arguments = {QStringLiteral("--script"), script};
    const Result result = run(r);
    ASSERT_NE(result.status, 99) << "tmpfs not mounted";
    EXPECT_EQ(result.status, 1) << result.errors.toStdString();
    EXPECT_TRUE(result.errors.contains(
        QStringLiteral("Cannot write the page cache in %1: No space left on device")
            .arg(tmp.path())))
        << result.errors.toStdString();
    EXPECT_FALSE(result.errors.contains(QStringLiteral("Unknown error")));
    EXPECT_EQ(result.output, QStringLiteral("left:\n"));
}

} // namespace
