// Many desktops on one database file: pendrec-host runs started together, another program
// holding a lock for a moment or past the wait, and a PDF that does not fit on the disk.

#include "erp/sqlite/KovraErp.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <signal.h>
#include <sys/resource.h>
#include <vector>

namespace {

const char* const kRole = "concurrency-role-password";
const char* const kDemoPassword = "concurrency-demo-password";

// A demo database of its own; "delete" turns it into an older, rollback-journal database.
QString createDatabase(const QTemporaryDir& dir, const char* journal = "wal") {
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    kovra::DemoOptions options;
    options.rolePassword = kRole;
    options.demoPassword = kDemoPassword;
    options.referenceDate = "2024-03-15";
    kovra::createDemoDatabase(path.toStdString(), 1500, 7, options);
    if (std::string(journal) != "wal") {
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_exec(db, (std::string("PRAGMA journal_mode=") + journal).c_str(), nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
    }
    return path;
}

QByteArray digest(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Another program holding the database's write lock (in a rollback-journal database it keeps
// every reader out too) until release() or its end.
class Locker {
public:
    explicit Locker(const QString& path) {
        sqlite3_open(path.toUtf8().constData(), &db_);
        rc_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    }
    ~Locker() {
        release();
        sqlite3_close(db_);
    }
    bool holding() const { return rc_ == SQLITE_OK; }
    void release() {
        if (rc_ == SQLITE_OK)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        rc_ = SQLITE_ERROR;
    }

private:
    sqlite3* db_ = nullptr;
    int rc_ = SQLITE_ERROR;
};

struct Result {
    int status = -1;
    QString errors;
    QString output;
};

// One pendrec-host --pdf run, started by start() and collected by finish().
class Host {
public:
    Host(const QString& database, const QString& pdf, const QStringList& options)
        : pdf_(pdf), arguments_({QStringLiteral("--db"), database, QStringLiteral("--plugin"),
                                 QStringLiteral(PENDREC_PLUGIN), QStringLiteral("--pdf"), pdf}) {
        arguments_ += options;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KOVRA_ROLE_PASSWORD"), QString::fromLatin1(kRole));
        env.insert(QStringLiteral("KOVRA_DEMO_USER"), QStringLiteral("DEMO"));
        env.insert(QStringLiteral("KOVRA_DEMO_PASSWORD"), QString::fromLatin1(kDemoPassword));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(env);
    }
    const QString& pdf() const { return pdf_; }
    QProcess& process() { return process_; }

    void start() { process_.start(QStringLiteral(PENDREC_HOST), arguments_); }
    // Runs the host through a shell line of `wrapper` ("$@" is the host and its arguments).
    void startWrapped(const QString& program, const QStringList& wrapper) {
        process_.start(program, wrapper + QStringList{QStringLiteral(PENDREC_HOST)} + arguments_);
    }
    Result finish() {
        Result r;
        if (!process_.waitForFinished(120000)) {
            process_.kill();
            process_.waitForFinished();
            r.errors = QStringLiteral("the host did not finish");
            return r;
        }
        r.status = process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
        r.errors = QString::fromLocal8Bit(process_.readAllStandardError());
        r.output = QString::fromLocal8Bit(process_.readAllStandardOutput());
        return r;
    }
    Result run() {
        start();
        return finish();
    }

private:
    QString pdf_;
    QStringList arguments_;
    QProcess process_;
};

// The PDF's text with the print time taken out: hours and minutes, and today's date.
QString reportText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    text.replace(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")),
                 QStringLiteral("<today>"));
    text.replace(QRegularExpression(QStringLiteral("\\b\\d\\d:\\d\\d(:\\d\\d)?\\b")),
                 QStringLiteral("<time>"));
    return text;
}

// True once process `pid` has `file` open.
bool hasOpen(qint64 pid, const QString& file) {
    const QString target = QFileInfo(file).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
        if (fd.symLinkTarget() == target)
            return true;
    return false;
}

// Waits until the started host has opened the database: from then on it needs the lock.
bool waitUntilOpened(Host& host, const QString& database) {
    if (!host.process().waitForStarted())
        return false;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        if (host.process().state() != QProcess::Running)
            return false;
        if (hasOpen(host.process().processId(), database))
            return true;
        QThread::msleep(5);
    }
    return false;
}

QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

const QStringList kBase = {QStringLiteral("--set"),   QStringLiteral("cbxEmpresa=0"),
                           QStringLiteral("--check"), QStringLiteral("cbxDataBase"),
                           QStringLiteral("--set"),   QStringLiteral("edtDataBase=15/03/2024")};

// Each run its own filters and language, so that a run that read another's session rows or
// IN-list rows would print something else.
const QStringList kFilters[] = {
    kBase,
    QStringList{QStringLiteral("--language"), QStringLiteral("3")} + kBase +
        QStringList{QStringLiteral("--set"), QStringLiteral("rdgAgrupamento=1"),
                    QStringLiteral("--check"), QStringLiteral("CHK_ImprimirDados")},
    QStringList{QStringLiteral("--language"), QStringLiteral("2")} + kBase +
        QStringList{QStringLiteral("--set"), QStringLiteral("rdgAgrupamento=2"),
                    QStringLiteral("--check"), QStringLiteral("chkOrigemPrevisoes")},
    QStringList{QStringLiteral("--set"), QStringLiteral("cbxEmpresa=0"), QStringLiteral("--check"),
                QStringLiteral("cbxDataBase"), QStringLiteral("--set"),
                QStringLiteral("edtDataBase=01/02/2024"), QStringLiteral("--uncheck"),
                QStringLiteral("chkOrigemFaturamento"), QStringLiteral("--check"),
                QStringLiteral("chkOrigemContrato")},
};

TEST(ManyHosts, FourAtOnceEachPrintWhatItPrintsAlone) {
    QTemporaryDir dir;
    const QString database = createDatabase(dir);
    std::vector<QString> alone;
    for (std::size_t k = 0; k < std::size(kFilters); ++k) {
        Host host(database, dir.filePath(QStringLiteral("alone-%1.pdf").arg(k)), kFilters[k]);
        const Result r = host.run();
        ASSERT_EQ(r.status, 0) << k << ": " << r.errors.toStdString();
        alone.push_back(reportText(host.pdf()));
        ASSERT_FALSE(alone.back().isEmpty());
    }
    for (std::size_t k = 1; k < alone.size(); ++k)
        ASSERT_NE(alone[k], alone[0]) << "filters " << k << " print the same as filters 0";

    for (int round = 0; round < 2; ++round) {
        std::vector<std::unique_ptr<Host>> hosts;
        for (std::size_t k = 0; k < std::size(kFilters); ++k)
            hosts.push_back(std::make_unique<Host>(
                database, dir.filePath(QStringLiteral("together-%1-%2.pdf").arg(round).arg(k)),
                kFilters[k]));
        for (auto& h : hosts)
            h->start();
        for (std::size_t k = 0; k < hosts.size(); ++k) {
            const Result r = hosts[k]->finish();
            EXPECT_EQ(r.status, 0)
                << "round " << round << ", run " << k << ": " << r.errors.toStdString();
            EXPECT_EQ(reportText(hosts[k]->pdf()), alone[k]) << "round " << round << ", run " << k;
        }
    }
}

// A lock held for half a second is waited for, in an older rollback-journal database (where it
// keeps readers out) and in a WAL one (where readers go on).
TEST(ManyHosts, LockHeldForAMomentIsWaitedFor) {
    for (const char* journal : {"delete", "wal"}) {
        SCOPED_TRACE(journal);
        QTemporaryDir dir;
        const QString database = createDatabase(dir, journal);
        Locker locker(database);
        ASSERT_TRUE(locker.holding());
        Host host(database, dir.filePath(QStringLiteral("out.pdf")), kBase);
        host.start();
        ASSERT_TRUE(waitUntilOpened(host, database));
        QThread::msleep(500);
        locker.release();
        const Result r = host.finish();
        EXPECT_EQ(r.status, 0) << r.errors.toStdString();
        EXPECT_TRUE(QFileInfo(host.pdf()).size() > 0);
    }
}

TEST(ManyHosts, LockHeldPastTheWaitEndsWithAClearMessageAndNothingWritten) {
    QTemporaryDir dir;
    const QString database = createDatabase(dir, "delete");
    const QByteArray before = digest(database);
    const QStringList filesBefore = filesIn(dir.path());
    {
        Locker locker(database);
        ASSERT_TRUE(locker.holding());
        Host host(database, dir.filePath(QStringLiteral("out.pdf")), kBase);
        const Result r = host.run();
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(r.errors.contains(QStringLiteral("database file ") +
                                      QFileInfo(database).absoluteFilePath() +
                                      QStringLiteral(" stayed locked")))
            << r.errors.toStdString();
        EXPECT_TRUE(r.errors.contains(QStringLiteral("database is locked")))
            << r.errors.toStdString();
        for (const char* misleading : {"password", "ORA-01979", "ORA-01017"})
            EXPECT_FALSE(r.errors.contains(QLatin1String(misleading))) << r.errors.toStdString();
    }
    EXPECT_EQ(filesIn(dir.path()), filesBefore);
    EXPECT_EQ(digest(database), before);
}

// The PDF goes to a 64 KiB file system: a private tmpfs where the system lets this user mount
// one, else a file size limit of the same size on the host process.
TEST(ManyHosts, FullDiskIsReportedWithTheSystemsReasonAndLeavesNothing) {
    QTemporaryDir dir;
    const QString database = createDatabase(dir);
    QTemporaryDir outDir;
    const QString out = outDir.filePath(QStringLiteral("out.pdf"));

    const bool tmpfs =
        QProcess::execute(QStringLiteral("unshare"),
                          {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                           QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$0\""),
                           outDir.path()}) == 0;
    Host host(database, out, kBase);
    Result r;
    if (tmpfs) {
        // The mount lives in the host's own namespace: the shell lists what is left in it.
        host.startWrapped(
            QStringLiteral("unshare"),
            {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral("d=$1; shift; mount -t tmpfs -o size=64k tmpfs \"$d\" || exit 99; "
                            "\"$@\"; s=$?; echo left:; ls -A \"$d\"; exit $s"),
             QStringLiteral("sh"), outDir.path()});
        r = host.finish();
        ASSERT_NE(r.status, 99) << "tmpfs not mounted";
        EXPECT_EQ(r.output.trimmed(), QStringLiteral("left:")) << r.output.toStdString();
    } else {
        host.process().setChildProcessModifier([] {
            const rlimit limit{64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG
        });
        r = host.run();
        EXPECT_EQ(filesIn(outDir.path()), QStringList());
    }
    EXPECT_NE(r.status, 0);
    const QString reason =
        tmpfs ? QStringLiteral("No space left on device") : QStringLiteral("File too large");
    EXPECT_TRUE(
        r.errors.contains(QStringLiteral("Cannot write ") + out + QStringLiteral(": ") + reason))
        << r.errors.toStdString();
}

TEST(ManyHosts, PdfInAMissingFolderNamesTheSystemsReason) {
    QTemporaryDir dir;
    const QString database = createDatabase(dir);
    const QString out = dir.filePath(QStringLiteral("no-such-folder/out.pdf"));
    Host host(database, out, kBase);
    const Result r = host.run();
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.errors.contains(QStringLiteral("Cannot write ") + out +
                                  QStringLiteral(": No such file or directory")))
        << r.errors.toStdString();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
