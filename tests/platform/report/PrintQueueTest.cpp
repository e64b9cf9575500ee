// The "Printer" device on a real print queue, through the print dialog of the library's dialogs
// seam. Runs against a private cupsd (scripts/cups-sandbox); skipped without one.

#include "ReportFixture.h"

#include "platform/forms/ScriptedDialogs.h"
#include "platform/report/pipeline/ReportError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

using namespace pendrec;
using namespace pendrec::report;
using namespace pendrec::report::test;

namespace {

// Waits up to 60 seconds for the program and returns its standard output alone; exit code and
// standard error are dropped, so a program that cannot start gives an empty string.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

class PrintOnQueue : public ::testing::Test {
protected:
    void SetUp() override {
        queue_ = qEnvironmentVariable("PENDREC_TEST_QUEUE");
        // A skip in SetUp ends it here and keeps the test body from running as well.
        if (queue_.isEmpty())
            GTEST_SKIP() << "no private print system: runs through scripts/cups-sandbox";
        // With this variable set the printer writes to that file without asking, and the scripted
        // dialog would not be reached.
        qunsetenv("PENDREC_PRINTER_PDF");
        out_ = QDir(qEnvironmentVariable("PENDREC_TEST_CUPS_OUT"));
        // Leftovers of an earlier test would break the check for exactly one PDF in this folder.
        for (const QString& f : out_.entryList(QDir::Files))
            out_.remove(f);
        // Pages enough for a range: a group per ten rows, each group's rows on their own lines.
        for (int i = 0; i < 240; ++i)
            s_.addRow(QStringLiteral("G%1").arg(i / 10), QStringLiteral("x"), QStringLiteral("y"),
                      Variant(i));
        s_.report.setDeviceType(QStringLiteral("Printer"));
        s_.report.setShowPrintDialog(true);
    }
    // Counts the lines of lpstat, one per job. "-W all" includes completed jobs, so a job that has
    // already left the queue still counts.
    int jobs() const {
        return int(run(QStringLiteral("lpstat"),
                       {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), queue_})
                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                       .size());
    }
    // Polls every 200 ms until lpstat lists no pending job for the queue, and gives up after 60
    // seconds.
    bool waitForJobs() const {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) {
            if (run(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue_}).trimmed().isEmpty())
                return true;
            QThread::msleep(200);
        }
        return false;
    }
    QString queue_;
    QDir out_;
    SimpleReport s_;
};

TEST_F(PrintOnQueue, DialogChoosesQueuePageRangeAndCopies) {
    forms::ScriptedDialogs dialogs;
    int offered = 0;
    // Stands in for the user: it notes the highest page on offer, then fills in the request.
    dialogs.printChoice = [&](forms::PrintDialogRequest& r) {
        offered = r.maxPage;
        r.printerName = queue_;
        r.pageRange = true;
        r.fromPage = 2;
        r.toPage = 3;
        r.copies = 2;
    };
    forms::ScopedDialogService scope(&dialogs);
    s_.report.print();
    ASSERT_FALSE(s_.report.cancelled());
    ASSERT_GE(offered, 3) << "the dialog offers every page of the report";
    ASSERT_TRUE(waitForJobs());
    const QStringList files = out_.entryList({QStringLiteral("*.pdf")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString info = run(QStringLiteral("pdfinfo"), {out_.filePath(files[0])});
    // Two pages times two copies make four pages, all in a single file.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\n"))))
        << "pages 2 and 3, twice: " << info.toStdString();
}

// A run that fails half-way sends nothing: the queue never sees the pages already drawn.
TEST_F(PrintOnQueue, FailedRunLeavesNoJob) {
    forms::ScriptedDialogs dialogs;
    dialogs.printChoice = [&](forms::PrintDialogRequest& r) { r.printerName = queue_; };
    forms::ScopedDialogService scope(&dialogs);
    int printed = 0;
    s_.report.detail()->setBeforePrint([&] {
        // Throws on the 150th detail row of 240, when earlier groups have already been laid out.
        if (++printed == 150)
            throw ReportError("the database went away");
    });
    // Completed jobs of other tests are counted too, so the check compares two counts and does not
    // expect zero.
    const int before = jobs();
    EXPECT_THROW(s_.report.print(), ReportError);
    EXPECT_EQ(jobs(), before);
}

} // namespace
