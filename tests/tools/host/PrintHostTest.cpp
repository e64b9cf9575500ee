// pendrec-host --print as a scheduled job runs it, against a private print system
// (scripts/cups-sandbox): status 0 only for a whole job on the queue, and nothing of the report
// left in the temporary folder, whatever becomes of the run.

#include "HostRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <signal.h>
#include <unistd.h>

namespace {

using namespace host_run;

QString queue() {
    return qEnvironmentVariable("PENDREC_TEST_QUEUE");
}

// Jobs the queue has seen, finished or not.
int jobCount() {
    QProcess p;
    p.start(QStringLiteral("lpstat"),
            {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), queue()});
    p.waitForFinished(30000);
    return int(QString::fromLocal8Bit(p.readAllStandardOutput())
                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   .size());
}

// The files under `folder`, at any depth.
QStringList filesUnder(const QString& folder) {
    QStringList out;
    QDir dir(folder);
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden |
                                                QDir::System | QDir::NoDotAndDotDot)) {
        if (f.isDir() && !f.isSymLink())
            out += filesUnder(f.filePath());
        else
            out << f.filePath();
    }
    return out;
}

// Whether the process has the print job's file open in `folder`: named (pendrec-print-*) or
// unnamed ("FOLDER/#123 (deleted)"). The print system's client fetches the queue's description
// into the folder too, a file of its own that holds no report data.
bool hasJobFileOpenIn(pid_t pid, const QString& folder) {
    const QByteArray fds = "/proc/" + QByteArray::number(pid) + "/fd/";
    const QByteArray prefix = QFile::encodeName(folder) + '/';
    for (int fd = 0; fd < 64; ++fd) {
        char target[4096];
        const ssize_t n =
            ::readlink((fds + QByteArray::number(fd)).constData(), target, sizeof target);
        if (n <= 0)
            continue;
        const QByteArray link(target, n);
        if (link.startsWith(prefix) &&
            (link.contains("pendrec-print") || link.endsWith(" (deleted)")))
            return true;
    }
    return false;
}

const QStringList kRows = {QStringLiteral("--set"),   QStringLiteral("cbxEmpresa=0"),
                           QStringLiteral("--check"), QStringLiteral("cbxDataBase"),
                           QStringLiteral("--set"),   QStringLiteral("edtDataBase=15/03/2024")};

class PrintHost : public ::testing::Test {
protected:
    void SetUp() override {
        if (queue().isEmpty())
            GTEST_SKIP() << "no private print system: run through scripts/cups-sandbox";
    }
};

TEST_F(PrintHost, StatusZeroOnlyForAWholeJobAndNothingLeftInTheTemporaryFolder) {
    struct Case {
        const char* name;
        // The temporary folder's size: a private tmpfs of that size (0: an ordinary folder).
        const char* tmpfsSize;
        int status;
        QString lastLine;
        int newJobs;
    };
    const Case cases[] = {
        {"printed", nullptr, 0,
         QStringLiteral("pendrec-host: report sent to the print queue ") + queue(), 1},
        // Qt's PDF engine does not look at its writes: a job cut short by the full folder went
        // out as a damaged PDF with status 0.
        {"full temporary folder", "64k", 1,
         QStringLiteral("pendrec-host: the report was not printed on %1: Cannot write the print "
                        "job's file in TMP: No space left on device")
             .arg(queue()),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        Invocation r;
        r.arguments = QStringList{QStringLiteral("--print"), queue()} + kRows;
        if (c.tmpfsSize) {
            r.program = QStringLiteral("unshare");
            r.wrapperArguments = {
                QStringLiteral("-rm"),
                QStringLiteral("sh"),
                QStringLiteral("-c"),
                QStringLiteral("d=$1; shift; mount -t tmpfs -o size=%1 tmpfs \"$d\" || exit 99; "
                               "TMPDIR=$d \"$@\"; s=$?; echo left:; find \"$d\" -type f; exit $s")
                    .arg(QString::fromLatin1(c.tmpfsSize)),
                QStringLiteral("sh"),
                tmp.path()};
        } else {
            r.environment = {QStringLiteral("TMPDIR=") + tmp.path()};
        }
        const int before = jobCount();
        const Result result = run(r);
        ASSERT_NE(result.status, 99) << "tmpfs not mounted";
        EXPECT_EQ(result.status, c.status) << result.errors.toStdString();
        QString expected = c.lastLine;
        expected.replace(QStringLiteral("TMP"), tmp.path());
        EXPECT_EQ(result.lastLine(), expected) << result.errors.toStdString();
        EXPECT_EQ(jobCount(), before + c.newJobs);
        if (c.tmpfsSize)
            EXPECT_EQ(result.output, QStringLiteral("left:\n"));
        EXPECT_EQ(filesUnder(tmp.path()), QStringList());
    }
}

// The job's PDF holds the report's data: a run killed while it paints leaves none of it behind.
TEST_F(PrintHost, KilledRunLeavesNoFileInTheTemporaryFolder) {
    QTemporaryDir tmp;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    // The job's file is open while the pages are painted, a short time: a run that ends before
    // it is caught is tried again.
    bool caught = false;
    for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
        QProcess host;
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(PENDREC_HOST),
                   baseArguments() + QStringList{QStringLiteral("--print"), queue()} + kRows);
        ASSERT_TRUE(host.waitForStarted());
        const pid_t pid = pid_t(host.processId());
        QElapsedTimer t;
        t.start();
        while (!(caught = hasJobFileOpenIn(pid, tmp.path())) && t.elapsed() < 60000 &&
               QFileInfo::exists(QStringLiteral("/proc/%1/fd").arg(pid)))
            QThread::usleep(50);
        if (caught)
            ::kill(pid, SIGKILL);
        host.waitForFinished();
    }
    ASSERT_TRUE(caught) << "no run was caught with its job's file open";
    EXPECT_EQ(filesUnder(tmp.path()), QStringList());
}

} // namespace
