#include "ReportFixture.h"

#include "platform/report/model/CheckMark.h"
#include "platform/report/model/Image.h"
#include "platform/report/model/Line.h"
#include "platform/report/model/Shape.h"
#include "platform/report/pipeline/ReportError.h"
#include "platform/report/printer/PrinterDevice.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace pendrec;
using namespace pendrec::report;
using namespace pendrec::report::test;

namespace {

QString runTool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PdfOutput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (int i = 0; i < 120; ++i)
            s_.addRow(QStringLiteral("KA%1").arg(i / 50), QStringLiteral("Kx%1").arg(i / 10),
                      QString(), Variant(Currency{(i + 1) * 10000}));
        auto* check = s_.report.pageHeader()->add<CheckMark>(QStringLiteral("ckb"));
        check->setGeometry(150, 1, 3, 3);
        check->setChecked(true);
        auto* line = s_.report.pageHeader()->add<Line>(QStringLiteral("line"));
        line->setGeometry(0, 9, 190, 0);
        auto* box = s_.report.pageHeader()->add<Shape>(QStringLiteral("box"));
        box->setGeometry(170, 1, 15, 5);
        box->setFillColor(QColor(215, 215, 215));
        box->setOutline(false);
        auto* code =
            s_.report.pageHeader()->add<Label>(QStringLiteral("code"), QStringLiteral("FIN076"));
        code->setGeometry(171, 1.5, 13, 4);
        code->setFont(QStringLiteral("Arial"), 10, true);
    }
    QString file(const char* name) const { return dir_.filePath(QLatin1String(name)); }

    QTemporaryDir dir_;
    SimpleReport s_;
};

TEST_F(PdfOutput, PdfFileHasSelectableTextPageCountsAndTotals) {
    const QString out = file("r.pdf");
    s_.report.setDeviceType(QStringLiteral("PDFFile"));
    s_.report.setOutputFileName(out);
    s_.report.setShowPrintDialog(false);
    s_.report.print();
    const int pages = s_.report.pageCount();
    ASSERT_GE(pages, 3);
    const QString text = pdfText(out);
    ASSERT_FALSE(text.isEmpty());
    for (int p = 1; p <= pages; ++p)
        EXPECT_TRUE(text.contains(QStringLiteral("Página %1 de %2").arg(p).arg(pages))) << p;
    EXPECT_TRUE(text.contains(QStringLiteral("FIN076")));
    // Sum of 1..120 and of the first group (1..50).
    EXPECT_TRUE(text.contains(QStringLiteral("7.260,00")));
    EXPECT_TRUE(text.contains(QStringLiteral("1.275,00")));
    const QString fonts = runTool(QStringLiteral("pdffonts"), {out});
    EXPECT_TRUE(fonts.contains(QStringLiteral(" yes "))) << fonts.toStdString(); // embedded
    EXPECT_TRUE(runTool(QStringLiteral("pdfinfo"), {out})
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))));
}

TEST_F(PdfOutput, GroupsBecomeBookmarks) {
    const QString out = file("b.pdf");
    s_.report.setDeviceType(QStringLiteral("PDFFile"));
    s_.report.setOutputFileName(out);
    s_.report.print();
    const QString xml =
        runTool(QStringLiteral("pdftohtml"), {QStringLiteral("-xml"), QStringLiteral("-stdout"),
                                              QStringLiteral("-i"), QStringLiteral("-q"), out});
    ASSERT_TRUE(xml.contains(QStringLiteral("<outline>"))) << xml.left(500).toStdString();
    for (const char* key : {"KA0", "KA1", "KA2", "Kx0", "Kx11"})
        EXPECT_TRUE(xml.contains(QLatin1String(key))) << key;
    // The file is still readable as a whole after the appended update.
    EXPECT_TRUE(pdfText(out).contains(QStringLiteral("7.260,00")));
}

// Bookmarks are written while the pages are, each once its next sibling is known: the tree read
// back from the file's objects (First / Next / Prev / Last / Parent / Count, as a viewer walks
// them) has the nodes of a screen run of the same report, in order, on the same pages.
TEST_F(PdfOutput, BookmarkTreeMatchesTheRunsOutline) {
    s_.report.setDeviceType(QStringLiteral("Screen"));
    s_.report.print();
    QStringList expected;
    for (const OutlineNode& n : s_.report.outline())
        if (n.level > 0)
            expected << QStringLiteral("%1:%2@%3").arg(n.level).arg(n.title).arg(n.page);
    ASSERT_GE(s_.report.pageCount(), 3);

    const QString out = file("tree.pdf");
    s_.report.setDeviceType(QStringLiteral("PDFFile"));
    s_.report.setOutputFileName(out);
    s_.report.print();
    const QJsonObject objects =
        QJsonDocument::fromJson(
            runTool(QStringLiteral("qpdf"),
                    {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"), out})
                .toUtf8())
            .object()
            .value(QStringLiteral("qpdf"))
            .toArray()
            .at(1)
            .toObject();
    auto dict = [&](const QJsonValue& ref) {
        return objects.value(QStringLiteral("obj:") + ref.toString())
            .toObject()
            .value(QStringLiteral("value"))
            .toObject();
    };
    auto key = [](const char* k) { return QLatin1String(k); };
    QJsonObject catalog;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const QJsonObject v = it.value().toObject().value(QStringLiteral("value")).toObject();
        if (v.value(key("/Type")).toString() == key("/Catalog"))
            catalog = v;
    }
    ASSERT_FALSE(catalog.isEmpty());
    QHash<QString, int> pageOf;
    const QJsonArray kids = dict(catalog.value(key("/Pages"))).value(key("/Kids")).toArray();
    for (int i = 0; i < kids.size(); ++i)
        pageOf.insert(kids.at(i).toString(), i + 1);
    ASSERT_EQ(kids.size(), s_.report.pageCount());

    QStringList found;
    std::function<void(const QString&, int)> walk = [&](const QString& parentRef, int level) {
        const QJsonObject parent = dict(parentRef);
        QString prev;
        int count = 0;
        for (QString ref = parent.value(key("/First")).toString(); !ref.isEmpty();
             ref = dict(ref).value(key("/Next")).toString()) {
            const QJsonObject item = dict(ref);
            EXPECT_EQ(item.value(key("/Parent")).toString(), parentRef) << ref.toStdString();
            EXPECT_EQ(item.value(key("/Prev")).toString(), prev) << ref.toStdString();
            const QString page = item.value(key("/Dest")).toArray().at(0).toString();
            EXPECT_TRUE(pageOf.contains(page)) << ref.toStdString();
            found << QStringLiteral("%1:%2@%3")
                         .arg(level)
                         .arg(item.value(key("/Title")).toString().mid(2)) // "u:" prefix
                         .arg(pageOf.value(page));
            walk(ref, level + 1);
            prev = ref;
            ++count;
            ASSERT_LT(count, 10000) << "the sibling chain loops";
        }
        EXPECT_EQ(parent.value(key("/Last")).toString(), prev) << parentRef.toStdString();
        if (count > 0)
            EXPECT_EQ(std::abs(parent.value(key("/Count")).toInt()), count)
                << parentRef.toStdString();
    };
    const QString root = catalog.value(key("/Outlines")).toString();
    ASSERT_FALSE(root.isEmpty());
    walk(root, 1);
    EXPECT_EQ(found, expected);
}

TEST_F(PdfOutput, PrinterDirectedToPdfByDeploymentSetting) {
    const QString out = file("printer.pdf");
    qputenv("PENDREC_PRINTER_PDF", out.toUtf8());
    bool dialogShown = false;
    PrinterDevice::setDialogHandler([&](QPrinter&, int) {
        dialogShown = true;
        return true;
    });
    s_.report.setDeviceType(QStringLiteral("Printer"));
    s_.report.print();
    qunsetenv("PENDREC_PRINTER_PDF");
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(pdfText(out).contains(QStringLiteral("7.260,00")));

    // Without the setting the dialog decides; a cancel prints nothing.
    PrinterDevice::setDialogHandler([&](QPrinter&, int) {
        dialogShown = true;
        return false;
    });
    s_.report.print();
    PrinterDevice::setDialogHandler({});
    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(s_.report.cancelled());
}

// A pipeline that counts the passes made over it.
class PassCountingPipeline : public MemoryPipeline {
public:
    using MemoryPipeline::MemoryPipeline;
    void first() override {
        ++passes;
        MemoryPipeline::first();
    }
    int passes = 0;
};

// Right edge (points) of the last word of each page's footer line, from pdftotext -bbox.
std::vector<double> footerRightEdges(const QString& pdf, double footerTopPt) {
    const QString html =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    std::vector<double> edges;
    const QRegularExpression word(QStringLiteral("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" "
                                                 "xMax=\"([0-9.]+)\""));
    for (const QString& page : html.split(QStringLiteral("<page ")).mid(1)) {
        double right = -1;
        for (auto it = word.globalMatch(page); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(1).toDouble() >= footerTopPt)
                right = std::max(right, m.captured(2).toDouble());
        }
        edges.push_back(right);
    }
    return edges;
}

// PDF output, whether "PDFFile" or the printer directed to a file, reads the rows once: the page
// count is filled in at the end, each "Página X de Y" still aligned with its final text.
TEST_F(PdfOutput, PageCountFilledInAfterOnePass) {
    PassCountingPipeline rows(s_.pipeline.fieldNames());
    for (int i = 0; i < 600; ++i)
        rows.addRow({Variant(QStringLiteral("KA%1").arg(i / 250)),
                     Variant(QStringLiteral("Kx%1").arg(i / 10)), Variant(QString()),
                     Variant(Currency{(i + 1) * 10000}), Variant(QString())});
    s_.report.setPipeline(&rows);
    auto* pageNo = s_.report.component<SystemVariable>(QStringLiteral("svPage"));
    pageNo->setAlignment(Qt::AlignRight);
    const double boxRightPt = (10 + pageNo->left() + pageNo->width()) * 72 / 25.4;
    const double footerTopPt = (297 - 10 - 10) * 72 / 25.4;

    for (const bool printer : {false, true}) {
        SCOPED_TRACE(printer ? "printer directed to a file" : "PDFFile");
        const QString out = file(printer ? "count-printer.pdf" : "count-file.pdf");
        if (printer) {
            qputenv("PENDREC_PRINTER_PDF", out.toUtf8());
            s_.report.setDeviceType(QStringLiteral("Printer"));
        } else {
            s_.report.setDeviceType(QStringLiteral("PDFFile"));
            s_.report.setOutputFileName(out);
        }
        rows.passes = 0;
        s_.report.print();
        qunsetenv("PENDREC_PRINTER_PDF");
        EXPECT_EQ(rows.passes, 1);

        const int pages = s_.report.pageCount();
        ASSERT_GE(pages, 10); // page numbers of one and two digits
        const QString text = pdfText(out);
        for (int p = 1; p <= pages; ++p)
            EXPECT_TRUE(text.contains(QStringLiteral("Página %1 de %2").arg(p).arg(pages))) << p;
        EXPECT_TRUE(text.contains(QStringLiteral("180.300,00"))) << "sum of 1..600";
        const std::vector<double> edges = footerRightEdges(out, footerTopPt);
        ASSERT_EQ(int(edges.size()), pages);
        for (int p = 0; p < pages; ++p)
            EXPECT_NEAR(edges[p], boxRightPt, 0.5) << "page " << p + 1;
    }
}

TEST_F(PdfOutput, PictureIsStoredOnceForAllPages) {
    QImage logo(60, 20, QImage::Format_RGB32);
    logo.fill(QColor(0, 70, 140));
    auto* img = s_.report.pageHeader()->add<Image>(QStringLiteral("ppImage2"));
    img->setGeometry(0, 0, 30, 8);
    img->setPicture(logo);
    const QString out = file("img.pdf");
    s_.report.setDeviceType(QStringLiteral("PDFFile"));
    s_.report.setOutputFileName(out);
    s_.report.print();
    ASSERT_GE(s_.report.pageCount(), 3);
    const QStringList lines = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), out})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two heading lines, then one line per image drawn: one per page, all the same object.
    ASSERT_EQ(lines.size(), 2 + s_.report.pageCount());
    QSet<QString> objects;
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList cols = lines[i].simplified().split(QLatin1Char(' '));
        EXPECT_EQ(cols.at(3), QStringLiteral("60")); // width
        EXPECT_EQ(cols.at(4), QStringLiteral("20")); // height
        objects.insert(cols.at(10));                 // object number
    }
    EXPECT_EQ(objects.size(), 1);
}

// Carriage returns inside the literal strings of a PDF's page contents, raw and escaped ("\r"
// or an octal escape). A raw one is read as a line feed (the PDF rules turn an end of line
// inside a string into a line feed), so a glyph id holding that byte changes; readers that
// are lenient about it hide the fault. The file is opened by qpdf in its QDF form, with every
// stream uncompressed and the content left as written.
struct CarriageReturns {
    int raw = 0;
    int escaped = 0;
    bool read = false;
};

CarriageReturns carriageReturnsInContentStrings(const QString& pdf, const QString& dir) {
    CarriageReturns found;
    const QString qdf = dir + QStringLiteral("/contents.qdf");
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"),
               {QStringLiteral("--qdf"), QStringLiteral("--normalize-content=n"),
                QStringLiteral("--object-streams=disable"), pdf, qdf});
    if (!qpdf.waitForFinished(30000) || qpdf.exitCode() != 0)
        return found;
    QFile f(qdf);
    if (!f.open(QIODevice::ReadOnly))
        return found;
    const QByteArray file = f.readAll();
    const QByteArray marker("%% Contents for page ");
    for (qsizetype at = file.indexOf(marker); at >= 0; at = file.indexOf(marker, at + 1)) {
        const qsizetype start = file.indexOf("\nstream\n", at);
        const qsizetype end = start < 0 ? -1 : file.indexOf("\nendstream", start + 8);
        if (end < 0)
            return found;
        const QByteArray content = file.mid(start + 8, end - start - 8);
        int depth = 0;
        for (qsizetype i = 0; i < content.size(); ++i) {
            const char c = content[i];
            if (depth == 0) {
                if (c == '(')
                    depth = 1;
                else if (c == '%') // a comment runs to the end of its line
                    while (i + 1 < content.size() && content[i + 1] != '\n' &&
                           content[i + 1] != '\r')
                        ++i;
                continue;
            }
            if (c == '\\' && i + 1 < content.size()) {
                const char e = content[++i];
                if (e == 'r') {
                    ++found.escaped;
                } else if (e >= '0' && e <= '7') {
                    int v = e - '0';
                    for (int k = 0; k < 2 && i + 1 < content.size() && content[i + 1] >= '0' &&
                                    content[i + 1] <= '7';
                         ++k)
                        v = v * 8 + (content[++i] - '0');
                    found.escaped += v == '\r';
                }
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                --depth;
            } else if (c == '\r') {
                ++found.raw;
            }
        }
        found.read = true;
    }
    return found;
}

// Fonts go in as subsets of the glyphs used, and the file stays sound: qpdf finds no fault, the
// text reads back (including glyph ids whose bytes are string delimiters in a content stream:
// in Liberation Sans "E", "F", "y" and "*" have the ids 0x28 "(", 0x29 ")", 0x5C "\" and 0x0D),
// and bookmarks with accents, parentheses and characters beyond Latin-1 keep their titles.
TEST_F(PdfOutput, FontsAreSubsetsAndFileIsSound) {
    const QString probe = QStringLiteral("EFy* (a\\b) Ação Emissão");
    auto* label = s_.report.pageHeader()->add<Label>(QStringLiteral("probe"), probe);
    label->setGeometry(10, 1, 120, 4);
    label->setFont(QStringLiteral("Arial"), 8);
    s_.addRow(QStringLiteral("KA9 (São Paulo) \\ Ω"), QStringLiteral("Kx99"), QString(),
              Variant(Currency{10000}));
    const QString out = file("subset.pdf");
    s_.report.setDeviceType(QStringLiteral("PDFFile"));
    s_.report.setOutputFileName(out);
    s_.report.print();
    ASSERT_GE(s_.report.pageCount(), 3);

    const QString text = pdfText(out);
    EXPECT_EQ(text.count(probe), s_.report.pageCount()) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("7.261,00")));

    const QStringList fonts = runTool(QStringLiteral("pdffonts"), {out})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                  .mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& line : fonts) {
        // name type... emb sub uni object ID: the subset prefix and the "sub" column.
        EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+"))))
            << line.toStdString();
        EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral(" yes +yes +yes "))))
            << line.toStdString();
    }
    // Whole fonts made this three-page file about 300 KB.
    EXPECT_LT(QFile(out).size(), 60 * 1024);

    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), out});
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();

    // The glyph of "*" is the byte pair 00 0D: escaped on every page, never written raw.
    const CarriageReturns cr = carriageReturnsInContentStrings(out, dir_.path());
    ASSERT_TRUE(cr.read) << "the page contents could not be read";
    EXPECT_GE(cr.escaped, s_.report.pageCount());
    EXPECT_EQ(cr.raw, 0);

    const QString outline =
        runTool(QStringLiteral("qpdf"),
                {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), out});
    EXPECT_TRUE(outline.contains(QStringLiteral("\"KA9 (São Paulo) \\\\ Ω\"")))
        << outline.left(600).toStdString();
    EXPECT_TRUE(outline.contains(QStringLiteral("\"Kx11\"")));
}

// With PENDREC_PROGRESS=1 a run to a file follows itself on standard error and ends with the
// rows read and the pages written; without it, standard error stays silent.
TEST_F(PdfOutput, ProgressLineOnlyWhenAsked) {
    s_.report.setDeviceType(QStringLiteral("PDFFile"));
    s_.report.setOutputFileName(file("progress.pdf"));
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked);
        if (asked)
            qputenv("PENDREC_PROGRESS", "1");
        const auto restore = qScopeGuard([] { qunsetenv("PENDREC_PROGRESS"); });
        ::testing::internal::CaptureStderr();
        s_.report.print();
        const QString err = QString::fromStdString(::testing::internal::GetCapturedStderr());
        if (!asked) {
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
            continue;
        }
        EXPECT_TRUE(
            err.endsWith(QStringLiteral("\rpendrec: 120 linhas lidas, %1 páginas escritas\n")
                             .arg(s_.report.pageCount())))
            << err.toStdString();
    }
}

struct PaperCase {
    const char* paper; // null: a custom 100 x 150 mm
    Orientation orientation;
    double widthPt, heightPt; // expected page size as printed
};

class PdfPaper : public ::testing::TestWithParam<PaperCase> {};

// Standard papers come out at their customary whole-point sizes (as a printer gets them), other
// sizes exactly.
TEST_P(PdfPaper, PageSizeFollowsPaperAndOrientation) {
    const PaperCase& c = GetParam();
    QTemporaryDir dir;
    Report r;
    r.setOrientation(c.orientation);
    if (c.paper) {
        r.setPaperName(QString::fromUtf8(c.paper));
    } else {
        r.setPaperWidth(c.orientation == Orientation::Landscape ? 150 : 100);
        r.setPaperHeight(c.orientation == Orientation::Landscape ? 100 : 150);
    }
    r.pageHeader()->add<Label>(QStringLiteral("l"), QStringLiteral("X"))->setGeometry(0, 0, 10, 4);
    const QString out = dir.filePath(QStringLiteral("p.pdf"));
    r.setDeviceType(QStringLiteral("PDFFile"));
    r.setOutputFileName(out);
    r.print();
    const QString info = runTool(QStringLiteral("pdfinfo"), {out});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    ASSERT_TRUE(m.hasMatch()) << info.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), c.widthPt, 0.01);
    EXPECT_NEAR(m.captured(2).toDouble(), c.heightPt, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Papers, PdfPaper,
    ::testing::Values(PaperCase{"A4", Orientation::Portrait, 595, 842},
                      PaperCase{"A4", Orientation::Landscape, 842, 595},
                      PaperCase{"Ofício", Orientation::Landscape, 14 * 72, 8.5 * 72},
                      PaperCase{"Ofício", Orientation::Portrait, 8.5 * 72, 14 * 72},
                      PaperCase{"Carta", Orientation::Portrait, 8.5 * 72, 11 * 72},
                      PaperCase{nullptr, Orientation::Portrait, 100 / 25.4 * 72, 150 / 25.4 * 72},
                      PaperCase{nullptr, Orientation::Landscape, 150 / 25.4 * 72,
                                100 / 25.4 * 72}));

TEST_F(PdfOutput, PrintDialogPageRangePrintsThosePagesOnly) {
    const QString out = file("range.pdf");
    int offered = 0;
    PrinterDevice::setDialogHandler([&](QPrinter& printer, int pageCount) {
        offered = pageCount;
        printer.setOutputFormat(QPrinter::PdfFormat); // the user's choice of a file printer
        printer.setOutputFileName(out);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        return true;
    });
    s_.report.setDeviceType(QStringLiteral("Printer"));
    s_.report.print();
    PrinterDevice::setDialogHandler({});
    const int pages = s_.report.pageCount();
    EXPECT_EQ(offered, pages);
    const QString text = pdfText(out);
    EXPECT_FALSE(text.contains(QStringLiteral("Página 1 de")));
    EXPECT_TRUE(text.contains(QStringLiteral("Página 2 de %1").arg(pages)));
    EXPECT_TRUE(text.contains(QStringLiteral("Página 3 de %1").arg(pages)));
    EXPECT_FALSE(text.contains(QStringLiteral("Página 4 de")));
}

TEST_F(PdfOutput, FailingHandlerLeavesNoHalfWrittenFile) {
    Report r;
    MemoryPipeline p({QStringLiteral("N")});
    for (int i = 0; i < 500; ++i)
        p.addRow({Variant(i)});
    r.setPipeline(&p);
    r.detail()->setHeight(5);
    r.detail()->add<DBText>(QStringLiteral("n"), QStringLiteral("N"))->setGeometry(0, 0, 20, 4);
    r.detail()->setBeforePrint([&] {
        if (r.fieldValue(QStringLiteral("N")).toInt() == 300)
            throw std::runtime_error("handler failed");
    });
    const QString out = file("partial.pdf");
    r.setDeviceType(QStringLiteral("PDFFile"));
    r.setOutputFileName(out);
    EXPECT_THROW(r.print(), std::runtime_error);
    EXPECT_FALSE(QFile::exists(out));
}

// An existing file is replaced only by a complete new one, with its permissions; a read-only one
// is refused by name; a run that fails leaves it as it was.
TEST_F(PdfOutput, ExistingFileIsReplacedWholeWithItsModeOrNotAtAll) {
    const QString out = file("existing.pdf");
    const QByteArray old = "the previous report";
    const auto writeOld = [&](QFile::Permissions permissions) {
        QFile f(out);
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(old);
        f.close();
        f.setPermissions(permissions);
    };
    // The owner's, group's and others' bits: the "user" ones follow who runs the test.
    const auto mode = [&] {
        return QFile(out).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    };
    const auto contents = [&] {
        QFile f(out);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    s_.report.setDeviceType(QStringLiteral("PDFFile"));
    s_.report.setOutputFileName(out);

    const QFile::Permissions ownerAndGroup =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    writeOld(ownerAndGroup);
    s_.report.print();
    EXPECT_TRUE(contents().startsWith("%PDF-"));
    EXPECT_EQ(mode(), ownerAndGroup);

    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup;
    writeOld(readOnly);
    try {
        s_.report.print();
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const ReportError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot write " + out.toStdString() + ": the file is read-only");
    }
    EXPECT_EQ(contents(), old);
    EXPECT_EQ(mode(), readOnly);

    writeOld(ownerAndGroup);
    s_.report.detail()->setBeforePrint([] { throw std::runtime_error("handler failed"); });
    EXPECT_THROW(s_.report.print(), std::runtime_error);
    EXPECT_EQ(contents(), old);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("existing.pdf")});
}

TEST_F(PdfOutput, UnwritableFileIsAnError) {
    s_.report.setDeviceType(QStringLiteral("PDFFile"));
    s_.report.setOutputFileName(file("no/such/dir/r.pdf"));
    EXPECT_THROW(s_.report.print(), ReportError);
}

} // namespace
