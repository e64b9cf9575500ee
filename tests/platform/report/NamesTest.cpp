// Names from everywhere printed through the engine: each must come back from the PDF's text
// layer exactly (in form C), draw something where it stands, in the PDF and in the preview
// alike, and bring the fonts it needed into the file as subsets.

#include "ReportFixture.h"

#include "platform/report/model/FontCache.h"
#include "platform/report/model/Memo.h"
#include "platform/report/model/Units.h"
#include "platform/report/output/PageCache.h"
#include "platform/report/output/PagePainter.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace pendrec;
using namespace pendrec::report;
using namespace pendrec::report::test;

namespace {

QString toolOutput(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The characters of a text, without spaces and bidi formatting marks: pdftotext wraps
// right-to-left text in U+202B ... U+202C, ends a wrapped name's lines where it had spaces, and
// places the space between a right-to-left and a left-to-right word by its own rules.
QString collapsed(QString s) {
    s.remove(QRegularExpression(QStringLiteral("[\\s\u200e\u200f\u202a-\u202e\u2066-\u2069]")));
    return s;
}

// A 300-character name of accented words, written with combining marks.
QString longName() {
    const QString words[] = {QStringLiteral("Companhia"),  QStringLiteral("Sa\u0303o"),
                             QStringLiteral("Joa\u0303o"), QStringLiteral("Ac\u0327ougue"),
                             QStringLiteral("Cafe\u0301"), QStringLiteral("Irma\u0303os")};
    QString name;
    for (int i = 0; QString(name).normalized(QString::NormalizationForm_C).size() < 300; ++i)
        name += (name.isEmpty() ? QString() : QStringLiteral(" ")) + words[i % 6];
    return name;
}

// Fonts a name needs beside the report's (Arial, which is Liberation Sans here).
enum class NameFonts {
    MainOnly, // form C leaves nothing the report's font lacks
    Fallback, // letters it lacks
    Any,      // whether it has them is the font's business (Hebrew)
};

struct NameCase {
    const char* label;
    QString name; // as the database holds it
    NameFonts fonts;
};

std::vector<NameCase> names() {
    return {
        {"latin with combining marks",
         QStringLiteral("Cafe\u0301 Sa\u0303o Joa\u0303o Ac\u0327ougue"), NameFonts::MainOnly},
        {"chinese", QStringLiteral("北京烤鸭有限公司"), NameFonts::Fallback},
        {"japanese", QStringLiteral("株式会社さくら商店"), NameFonts::Fallback},
        {"arabic", QStringLiteral("شركة النور للتجارة"), NameFonts::Fallback},
        {"hebrew", QStringLiteral("חברת השלום"), NameFonts::Any},
        {"arabic inside latin", QStringLiteral("Comercial شركة النور Ltda"), NameFonts::Fallback},
        {"emoji", QStringLiteral("Padaria \U0001F600 Feliz \U0001F35E"), NameFonts::Fallback},
        {"300 characters", longName(), NameFonts::MainOnly},
        // No installed font has it: the report font's box, the character in the text layer.
        {"a character no font has", QStringLiteral("Loja \U0010FFFD Central"), NameFonts::MainOnly},
    };
}

// Dark pixels in a rectangle of an image (millimetres of an A4 page rendered at `dpmm`).
int ink(const QImage& page, const QRectF& mm, double dpmm) {
    const QRect r = QRect(int(mm.left() * dpmm), int(mm.top() * dpmm), int(mm.width() * dpmm),
                          int(mm.height() * dpmm))
                        .intersected(page.rect());
    int dark = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    return dark;
}

class PrintedNames : public ::testing::TestWithParam<NameCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        report_.setPaperName(QStringLiteral("A4"));
        report_.setMargins(10, 10, 10, 10);
        report_.setPipeline(&pipeline_);
        report_.detail()->setHeight(6);
        auto* memo =
            report_.detail()->add<Memo>(QStringLiteral("memoName"), QStringLiteral("NAME"));
        memo->setGeometry(0, 0, kCellWidth, 6);
        memo->setFont(QStringLiteral("Arial"), 10);
        memo->setStretch(true);
        pipeline_.addRow({Variant(GetParam().name)});
    }

    static constexpr double kCellWidth = 150; // mm; the page's left margin is 10 mm
    QTemporaryDir dir_;
    MemoryPipeline pipeline_{QStringList{QStringLiteral("NAME")}};
    Report report_;
};

TEST_P(PrintedNames, ComeBackFromThePdfAndDrawTheSameAsThePreview) {
    const NameCase& c = GetParam();
    const QString expected = c.name.normalized(QString::NormalizationForm_C);
    const QString pdf = dir_.filePath(QStringLiteral("names.pdf"));
    report_.setDeviceType(QStringLiteral("PDFFile"));
    report_.setOutputFileName(pdf);
    report_.print();

    // The text layer: the name as written.
    const QString text = toolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(collapsed(text).contains(collapsed(expected)))
        << c.label << ": " << text.toStdString();

    // Fonts: every one embedded as a subset; a fallback font where the report's font lacks
    // letters, none where form C leaves nothing it lacks.
    const QStringList fontLines = toolOutput(QStringLiteral("pdffonts"), {pdf})
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                      .mid(2);
    ASSERT_FALSE(fontLines.isEmpty()) << c.label;
    for (const QString& line : fontLines)
        EXPECT_TRUE(
            line.contains(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+\\S+ .* yes yes "))))
            << c.label << ": " << line.toStdString();
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(10);
    FontCache& fonts = FontCache::instance();
    const QString mainFamily =
        fonts.font(fonts.fontId(arial)).rawFont().familyName().remove(QLatin1Char(' '));
    const qsizetype others =
        std::count_if(fontLines.begin(), fontLines.end(),
                      [&](const QString& l) { return !l.contains(mainFamily); });
    if (c.fonts == NameFonts::Fallback)
        EXPECT_GE(others, 1) << c.label << ": " << fontLines.join('\n').toStdString();
    else if (c.fonts == NameFonts::MainOnly)
        EXPECT_EQ(others, 0) << c.label << ": " << fontLines.join('\n').toStdString();

    // The cell is not blank on paper, and the preview draws the same: ink in the same place
    // and of about the same amount (blank space and boxes differ from letters by far more).
    constexpr double dpmm = 6; // about 152 dpi
    QProcess ppm;
    ppm.start(QStringLiteral("pdftoppm"),
              {QStringLiteral("-r"), QString::number(dpmm * 25.4), QStringLiteral("-gray"),
               QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
               QStringLiteral("-singlefile"), pdf, dir_.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(ppm.waitForFinished(30000));
    const QImage paper(dir_.filePath(QStringLiteral("page.pgm")));
    ASSERT_FALSE(paper.isNull());

    report_.setDeviceType(QStringLiteral("Screen"));
    report_.print();
    PageCache* cache = report_.pageCache();
    ASSERT_TRUE(cache && cache->count() >= 1);
    QImage screen(paper.size(), QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        QPainter p(&screen);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpmm * kMmPerInch / kPointsPerInch, dpmm * kMmPerInch / kPointsPerInch);
        PagePainter::paint(p, *cache->page(0), cache->images(), cache->count());
    }
    const int lines = expected.size() > 100 ? 4 : 1;
    const QRectF cell(10, 10, kCellWidth, 4.5 * lines);
    const int onPaper = ink(paper, cell, dpmm), onScreen = ink(screen, cell, dpmm);
    EXPECT_GT(onPaper, 40) << c.label;
    EXPECT_NEAR(onScreen, onPaper, onPaper * 0.25) << c.label;
    // Where the ink ends: the same glyph advances on both.
    auto rightmost = [&](const QImage& img) {
        for (int x = int((10 + kCellWidth) * dpmm); x > int(10 * dpmm); --x)
            if (ink(img, QRectF(x / dpmm, 10, 1 / dpmm, 4.5 * lines), dpmm) > 0)
                return x;
        return 0;
    };
    EXPECT_NEAR(rightmost(screen), rightmost(paper), 3) << c.label;
}

// All the names on one page, as a clerk's list would have them; NAMES_SCREENSHOT=FILE.png
// keeps a picture of the page.
TEST(PrintedNamesTogether, EachComesBackOnceInItsOwnRow) {
    QTemporaryDir dir;
    MemoryPipeline pipeline{QStringList{QStringLiteral("NAME")}};
    Report report;
    report.setPaperName(QStringLiteral("A4"));
    report.setMargins(10, 10, 10, 10);
    report.setPipeline(&pipeline);
    report.detail()->setHeight(6);
    report.detail()->setDynamicHeight(true);
    auto* memo = report.detail()->add<Memo>(QStringLiteral("memoName"), QStringLiteral("NAME"));
    memo->setGeometry(0, 0, 150, 6);
    memo->setFont(QStringLiteral("Arial"), 10);
    for (const NameCase& c : names())
        pipeline.addRow({Variant(c.name)});
    const QString pdf = dir.filePath(QStringLiteral("all.pdf"));
    report.setDeviceType(QStringLiteral("PDFFile"));
    report.setOutputFileName(pdf);
    report.print();
    const QString text =
        collapsed(toolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
    qsizetype from = 0;
    for (const NameCase& c : names()) {
        const qsizetype at =
            text.indexOf(collapsed(c.name.normalized(QString::NormalizationForm_C)), from);
        EXPECT_GE(at, from) << c.label << ": " << text.toStdString();
        from = std::max(from, at);
    }
    if (const QString shot = qEnvironmentVariable("NAMES_SCREENSHOT"); !shot.isEmpty()) {
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-png"),
                           QStringLiteral("-singlefile"), QStringLiteral("-x"), QStringLiteral("0"),
                           QStringLiteral("-y"), QStringLiteral("0"), QStringLiteral("-W"),
                           QStringLiteral("740"), QStringLiteral("-H"), QStringLiteral("330"), pdf,
                           shot.chopped(4)});
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PrintedNames, ::testing::ValuesIn(names()),
                         [](const ::testing::TestParamInfo<NameCase>& info) {
                             QString n = QString::fromLatin1(info.param.label);
                             n.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")),
                                       QStringLiteral("_"));
                             return n.toStdString();
                         });

} // namespace
