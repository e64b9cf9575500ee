// "Imprime" on a real print system: pendrec-host loads the plug-in and prints on a cups-pdf
// queue of a private cupsd (scripts/cups-sandbox), and the PDF that CUPS produced is set beside
// the same run written to a PDF file. CUPS's filter chain turns the text into Type 3 glyphs and
// feeds landscape pages portrait, so pages are compared as pictures, turned back.

#include "erp/sqlite/KovraErp.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>

namespace {

// The role and demo passwords go into the database in demoDb() and to the host process through its
// environment in host(); both ends read these constants, so the values cannot drift apart.
const char* const kRole = "print-e2e-role-password";
const char* const kDemoPassword = "print-e2e-demo-password";

// Empty when no private print system is set up, in which case SetUp() skips the tests.
QString queue() {
    return qEnvironmentVariable("PENDREC_TEST_QUEUE");
}
QString outDir() {
    return qEnvironmentVariable("PENDREC_TEST_CUPS_OUT");
}

// Built on the first call and shared by every host run in this process. The directory is a static
// declared before the path, so it exists when the path's initialiser runs and is removed only at
// process exit.
const QString& demoDb() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("demo.db"));
        kovra::DemoOptions options;
        options.rolePassword = kRole;
        options.demoPassword = kDemoPassword;
        options.referenceDate = "2024-03-15";
        kovra::createDemoDatabase(p.toStdString(), 40, 7, options);
        return p;
    }();
    return path;
}

// A run that exceeds the time limit in host() keeps status -1 and an empty err, so it matches none
// of the statuses the tests expect.
struct HostRun {
    int status = -1;
    QString err;
};

// Returns standard output only. The exit code and error output are dropped, so a program that
// could not start reads as empty text.
QString tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Runs the host to its end with the shared demo database and the plug-in; args follow these fixed
// options.
HostRun host(const QStringList& args, const QProcessEnvironment& extra = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KOVRA_ROLE_PASSWORD"), QString::fromLatin1(kRole));
    env.insert(QStringLiteral("KOVRA_DEMO_USER"), QStringLiteral("DEMO"));
    env.insert(QStringLiteral("KOVRA_DEMO_PASSWORD"), QString::fromLatin1(kDemoPassword));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Inserted last because a later value replaces an earlier one of the same name: a case can
    // override anything set above or inherited, as CUPS_SERVER is below.
    env.insert(extra);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PENDREC_HOST),
            QStringList{QStringLiteral("--db"), demoDb(), QStringLiteral("--plugin"),
                        QStringLiteral(PENDREC_PLUGIN)} +
                args);
    HostRun r;
    if (!p.waitForFinished(120000))
        return r;
    r.status = p.exitCode();
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Jobs the queue has seen, finished or not.
int jobCount() {
    const QString all = tool(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"),
                                                        QStringLiteral("-o"), queue()});
    // lpstat writes one line per job; skipping empty parts keeps the final newline from counting
    // as a job, and no output gives 0.
    return int(all.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

// Waits until the queue has no job left to do; false on timeout.
bool waitForJobs() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 120000) {
        // Without "-W all" lpstat lists only jobs not yet completed, so empty output means the
        // queue has drained.
        if (tool(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue()}).trimmed().isEmpty())
            return true;
        QThread::msleep(200);
    }
    return false;
}

// Bare file names, without the directory; callers join them to outDir() again.
QStringList outputFiles() {
    return QDir(outDir()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
}

void clearOutput() {
    for (const QString& f : outputFiles())
        QFile::remove(QDir(outDir()).filePath(f));
}

struct PdfInfo {
    int pages = 0;
    double width = 0, height = 0; // points, as the page lies
};

// pdfinfo gives the size before the page's rotation is applied, so a turn of 90 or 270 swaps the
// sides: 595 x 842 with rotation 90 becomes 842 x 595, while 180 leaves them alone. A line that is
// not found yields 0, which the page count check in printAndCompare() catches.
PdfInfo info(const QString& pdf) {
    PdfInfo i;
    const QString text = tool(QStringLiteral("pdfinfo"), {pdf});
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(text);
    const auto size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(text);
    const auto rot = QRegularExpression(QStringLiteral("Page rot:\\s+(\\d+)")).match(text);
    i.pages = pages.captured(1).toInt();
    i.width = size.captured(1).toDouble();
    i.height = size.captured(2).toDouble();
    if (rot.captured(1).toInt() % 180 == 90)
        std::swap(i.width, i.height);
    return i;
}

// Renders one page at 30 dpi, where A4 is roughly 248 x 351 pixels. With -singlefile the output is
// exactly stem + ".png", with no page number added, so each page needs its own stem. If the file
// cannot be read the image is null, which callers must check.
QImage page(const QString& pdf, int number, const QString& stem) {
    tool(QStringLiteral("pdftoppm"),
         {QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-f"),
          QString::number(number), QStringLiteral("-l"), QString::number(number),
          QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, stem});
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// Mean absolute difference of two grey pictures of a page (0 = same, 255 = opposite), taken at
// a size where a glyph drawn a little differently by the filters does not count.
double difference(const QImage& full, const QImage& other) {
    // Both pictures are brought to a quarter of the first one's size, ignoring aspect ratio, so
    // the rows and columns below line up even if the two renderings differ by a pixel.
    const QSize size = full.size() / 4;
    const QImage a = full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage s = other.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = s.constScanLine(y);
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(int(p[x]) - int(q[x]));
    }
    return sum / (double(a.width()) * a.height());
}

// The printed page turned to lie as the written one, whichever way the filters turned it.
double bestTurnedDifference(const QImage& written, const QImage& printed) {
    // Starts at the greatest possible difference, so a page for which no turn fits fails the
    // caller's limit.
    double best = 255;
    for (int angle : {0, 90, 270}) {
        const QImage turned = printed.transformed(QTransform().rotate(angle));
        // Only turns that give the written page's orientation are compared. For a written page of
        // 351 x 248 and a printed one of 248 x 351, angle 0 is passed over and 90 and 270 are
        // tried; the smaller difference wins.
        if ((turned.width() > turned.height()) == (written.width() > written.height()))
            best = std::min(best, difference(written, turned));
    }
    return best;
}

class PrintOnCups : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from here, so no output directory is cleared when there is no queue.
        if (queue().isEmpty())
            GTEST_SKIP() << "no private print system: run through scripts/cups-sandbox";
        // printAndCompare() expects exactly one file afterwards, so PDFs left by an earlier test
        // must go first.
        clearOutput();
    }

    // Prints with the actions on the queue and into a PDF file, and compares the two.
    void printAndCompare(const QStringList& actions, int copies, const char* paperName,
                         double paperShort, double paperLong) {
        const QString written = dir.filePath(QStringLiteral("written.pdf"));
        const HostRun w = host(QStringList{QStringLiteral("--pdf"), written} + actions);
        ASSERT_EQ(w.status, 0) << w.err.toStdString();
        const HostRun p = host(QStringList{QStringLiteral("--print"), queue(),
                                           QStringLiteral("--copies"), QString::number(copies)} +
                               actions);
        ASSERT_EQ(p.status, 0) << p.err.toStdString();
        // The host can exit before CUPS has finished the job, so the output directory is listed
        // only once the queue is empty.
        ASSERT_TRUE(waitForJobs()) << "the job did not finish";
        const QStringList files = outputFiles();
        ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
        const QString printed = QDir(outDir()).filePath(files[0]);

        const PdfInfo a = info(written), b = info(printed);
        ASSERT_GT(a.pages, 0);
        // All copies arrive in the one PDF: a report of 3 pages in 2 copies gives 6.
        EXPECT_EQ(b.pages, a.pages * copies) << "each copy prints every page";
        EXPECT_GT(a.width, a.height) << "the report is landscape";
        // The paper is the same sheet, whichever way it was fed.
        EXPECT_NEAR(std::min(b.width, b.height), paperShort, 1.5) << paperName;
        EXPECT_NEAR(std::max(b.width, b.height), paperLong, 1.5) << paperName;

        // Pages look alike once turned: first and last, and the first of the second copy.
        for (auto [w1, p1] :
             {std::pair{1, 1}, std::pair{a.pages, a.pages}, std::pair{1, a.pages + 1}}) {
            // With 3 pages and 2 copies the printed pages compared are 1, 3 and 4, page 4 being
            // page 1 again in the second copy. With a single copy the third pair lies past the end
            // and is passed over.
            if (p1 > b.pages)
                continue;
            const QImage pw = page(written, w1, dir.filePath(QStringLiteral("w%1").arg(w1)));
            const QImage pp = page(printed, p1, dir.filePath(QStringLiteral("p%1").arg(p1)));
            ASSERT_FALSE(pw.isNull());
            ASSERT_FALSE(pp.isNull());
            const double same = bestTurnedDifference(pw, pp);
            EXPECT_LT(same, 5.0) << "page " << p1 << " differs from the written page " << w1;
            if (a.pages > 1 && w1 == 1 && p1 == 1) {
                // A control for the limit above: sparse pages could all look alike at this size.
                // Written page 2 must be more than twice as far from printed page 1 as the right
                // page is; if the match gives 2.0, the wrong page must exceed 4.0.
                const QImage other = page(written, 2, dir.filePath(QStringLiteral("w2")));
                EXPECT_LT(same * 2, bestTurnedDifference(other, pp))
                    << bestTurnedDifference(other, pp) << "the picture tells pages apart: " << same;
            }
        }
        // Where the filters keep the text, it is the written text.
        const QString printedText =
            tool(QStringLiteral("pdftotext"), {printed, QStringLiteral("-")});
        // Text that the filters turned into glyph drawings lacks the title and is not compared.
        // simplified() evens out spacing and line breaks, which may differ between the two files.
        if (printedText.contains(QStringLiteral("Pendentes a Receber")))
            EXPECT_EQ(
                printedText.simplified(),
                tool(QStringLiteral("pdftotext"), {written, QStringLiteral("-")}).simplified());
    }

    QTemporaryDir dir;
};

// The date is the demo database's reference date, 2024-03-15, written day first.
const QStringList kBase = {QStringLiteral("--set"),   QStringLiteral("cbxEmpresa=0"),
                           QStringLiteral("--check"), QStringLiteral("cbxDataBase"),
                           QStringLiteral("--set"),   QStringLiteral("edtDataBase=15/03/2024")};

// 210 x 297 mm in points, at 72 to the inch.
TEST_F(PrintOnCups, A4ReportPrintsLikeTheWrittenFile) {
    printAndCompare(kBase, 1, "A4", 595.3, 841.9);
}

// 8.5 x 14 inches in points. Two copies also bring the second copy's first page into the
// comparison.
TEST_F(PrintOnCups, OficioWithHistoryTwoCopies) {
    printAndCompare(kBase +
                        QStringList{QStringLiteral("--check"), QStringLiteral("CHK_ImprimirDados")},
                    2, "Ofício", 612, 1008);
}

// A queue that cannot print ends the batch with a message naming it, status 1 and no job.
TEST_F(PrintOnCups, QueueThatCannotPrintLeavesNoJob) {
    // before and after may be empty and are tested before being called; env reaches only the host
    // process.
    struct Case {
        const char* what;
        QString queue;
        QProcessEnvironment env;
        std::function<void()> before, after;
        const char* reason;
    };
    QProcessEnvironment noCups;
    // A socket path in a fresh temporary directory, where nothing listens. The lpstat calls of
    // this test still reach the real cupsd, so jobs can be counted in this case too.
    noCups.insert(QStringLiteral("CUPS_SERVER"), dir.filePath(QStringLiteral("no-cupsd.sock")));
    // execute() waits for the command to end, so the queue has its new state before the host
    // starts.
    const auto run = [](const char* cmd) {
        QProcess::execute(QString::fromLatin1(cmd), {queue()});
    };
    const std::vector<Case> cases = {
        {"unknown queue", QStringLiteral("pendrec-no-such-queue"), {}, {}, {}, "no such queue"},
        {"stopped queue",
         queue(),
         {},
         [&] { run("cupsdisable"); },
         [&] { run("cupsenable"); },
         "stopped"},
        {"rejecting queue",
         queue(),
         {},
         [&] { run("cupsreject"); },
         [&] { run("cupsaccept"); },
         "does not accept jobs"},
        {"no print system", queue(), noCups, {}, {}, "no print system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counted anew for each case, since finished jobs of earlier tests stay in the list.
        const int jobsBefore = jobCount();
        if (c.before)
            c.before();
        const HostRun r = host(kBase + QStringList{QStringLiteral("--print"), c.queue}, c.env);
        // Restores the queue before the checks, so that the next case and later tests find it
        // working whatever the outcome here.
        if (c.after)
            c.after();
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("\"%1\"").arg(c.queue))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.reason))) << r.err.toStdString();
        EXPECT_EQ(jobCount(), jobsBefore) << "no job reached the queue";
    }
    // Were a job to slip through, it would be finished by now and its PDF would show in the next
    // check.
    EXPECT_TRUE(waitForJobs());
    EXPECT_TRUE(outputFiles().isEmpty());
}

// A bad option value ends with status 2, apart from the status 1 of a queue that cannot print, and
// the message names the option.
TEST_F(PrintOnCups, CopiesOutsideTheRangeAreRefused) {
    const HostRun r = host(kBase + QStringList{QStringLiteral("--print"), queue(),
                                               QStringLiteral("--copies"), QStringLiteral("0")});
    EXPECT_EQ(r.status, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("--copies"))) << r.err.toStdString();
}

} // namespace
