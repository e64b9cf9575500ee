/*
 * Prints small reports from rows in memory and checks where each text lands, by page, position and
 * order. Most tests build a report, set its bands, groups and handlers, add rows, call print() and
 * then read the placed texts or the outline back. Expected pages follow from band heights: an A4
 * page with 10 mm margins and a 10 mm header and footer leaves 257 mm of body. Other tests cover
 * lookup of components by name, an unknown field and the paper setup, of which the last two expect
 * a ReportError.
 */
#include "ReportFixture.h"

#include "platform/report/model/FontCache.h"
#include "platform/report/model/Memo.h"
#include "platform/report/pipeline/ReportError.h"

#include <QFontMetricsF>
#include <cmath>
#include <gtest/gtest.h>

using namespace pendrec;
using namespace pendrec::report;
using namespace pendrec::report::test;

namespace {

// Page texts of one band-naming kind, with their page numbers.
std::vector<std::pair<int, QString>> keysOnPages(Report& r, double leftMm = 10.0) {
    // Group keys in these tests start with K and sit at the left margin, 10 mm from the paper's
    // edge, so position and first letter together single them out. The result keeps the order in
    // which the texts were placed.
    std::vector<std::pair<int, QString>> out;
    for (const PlacedText& t : screenTexts(r))
        if (std::abs(t.left - leftMm) < 0.01 && t.text.startsWith(QLatin1String("K")))
            out.push_back({t.page, t.text});
    return out;
}

TEST(Pagination, DetailRowsFillPagesBetweenHeaderAndFooter) {
    // Body: 297 - 2 x 10 margin - 10 header - 10 footer = 257 mm; 5 mm rows.
    Report r;
    r.setMargins(10, 10, 10, 10);
    MemoryPipeline p({QStringLiteral("N")});
    const int rows = 200;
    // Each row prints its own number, so the numbers found on a page tell which rows it holds.
    for (int i = 1; i <= rows; ++i)
        p.addRow({Variant(i)});
    r.setPipeline(&p);
    r.pageHeader()->setHeight(10);
    r.pageFooter()->setHeight(10);
    // Prints the page number and the page count. The count on page 1 depends on rows that come
    // much later, which is why the first page is checked as well as the last.
    r.pageFooter()->add<SystemVariable>(QStringLiteral("sv"))->setGeometry(0, 0, 50, 4);
    r.detail()->setHeight(5);
    r.detail()->add<DBText>(QStringLiteral("n"), QStringLiteral("N"))->setGeometry(0, 0, 20, 4);
    r.print();

    // floor(257 / 5) is 51 rows a page, the last 2 mm staying empty. 200 rows then need (200 + 50)
    // / 51 = 4 pages, rounded up by the integer division, and page 2 starts with row 52.
    const int perPage = int(std::floor(257.0 / 5.0));
    const int pages = (rows + perPage - 1) / perPage;
    ASSERT_EQ(r.pageCount(), pages);
    const QStringList first = pageTexts(r, 1);
    EXPECT_EQ(first.first(), QStringLiteral("1"));
    EXPECT_TRUE(first.contains(QString::number(perPage)));
    EXPECT_FALSE(first.contains(QString::number(perPage + 1)));
    EXPECT_EQ(pageTexts(r, 2).first(), QString::number(perPage + 1));
    // Both %1 markers are replaced by the one arg() call, giving "Página 4 de 4". It is the last
    // text because the page footer prints after the rows.
    EXPECT_EQ(pageTexts(r, pages).last(), QStringLiteral("Página %1 de %1").arg(pages));
    EXPECT_TRUE(pageTexts(r, 1).contains(QStringLiteral("Página 1 de %1").arg(pages)));
}

TEST(Pagination, EmptyPipelinePrintsOnePageWithSummary) {
    SimpleReport s;
    s.report.print();
    ASSERT_EQ(s.report.pageCount(), 1);
    const QStringList texts = pageTexts(s.report, 1);
    EXPECT_TRUE(texts.contains(QStringLiteral("0,00"))); // summary total
    EXPECT_FALSE(texts.contains(QStringLiteral("F1")));  // no group ever opened
}

struct KeepCase {
    const char* name;
    bool keepTogether;
    int firstRows, secondRows;
    // The page on which the header of the second group, KB, must stand. KA starts on page 1 in
    // every case.
    int expectedSecondPage;
};

class KeepTogether : public ::testing::TestWithParam<KeepCase> {};

TEST_P(KeepTogether, MovesAGroupThatDoesNotFitTheRestOfThePage) {
    // Only group 1 prints: header 5 + rows x 5 + footer 5 mm in a 257 mm body.
    const KeepCase& c = GetParam();
    SimpleReport s;
    s.group[0]->setKeepTogether(c.keepTogether);
    // Levels 2 and 3 get no break field and hidden bands. Otherwise their headers and footers
    // would take up space that the height sums of the cases leave out.
    for (int l = 1; l < 3; ++l) {
        s.group[l]->setBreakField(QString());
        s.group[l]->header()->setVisible(false);
        s.group[l]->footer()->setVisible(false);
    }
    for (int i = 0; i < c.firstRows; ++i)
        s.addRow(QStringLiteral("KA"), QString(), QString(), Variant(1));
    for (int i = 0; i < c.secondRows; ++i)
        s.addRow(QStringLiteral("KB"), QString(), QString(), Variant(1));
    s.report.print();
    const auto keys = keysOnPages(s.report);
    // One key per group, even in the cases where KB runs on to page 2: a header is not repeated
    // there unless its group asks for it.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], std::make_pair(1, QStringLiteral("KA")));
    EXPECT_EQ(keys[1], std::make_pair(c.expectedSecondPage, QStringLiteral("KB")));
}

// First group: 5 + 40 x 5 + 5 = 210 mm, leaving 47 mm on page 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeepTogether,
    ::testing::Values(KeepCase{"fits_rest", true, 40, 7, 1},       // 45 mm fits in 47
                      KeepCase{"moves", true, 40, 20, 2},          // 110 mm does not
                      KeepCase{"off", false, 40, 20, 1},           // no keep-together: starts here
                      KeepCase{"too_big_for_any", true, 40, 60, 1} // 310 mm > a fresh page
                      ),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Groups, NewPageStartsEachGroupOnItsOwnPage) {
    SimpleReport s;
    s.group[0]->setNewPage(true);
    // The inner keys are the same in every row, so the inner groups start anew only because the
    // outer one does.
    for (const char* k : {"KA", "KB", "KC"})
        for (int i = 0; i < 3; ++i)
            s.addRow(QLatin1String(k), QStringLiteral("Kx"), QStringLiteral("K1"), Variant(1));
    s.report.print();
    ASSERT_EQ(s.report.pageCount(), 3);
    // Each page carries three keys at the left margin, one per level, so the first key of a page
    // is at index 0, 3 and 6.
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(keysOnPages(s.report)[3 * (page - 1)].first, page);
}

TEST(Groups, ThreeLevelsBreakAndCloseInOrder) {
    SimpleReport s;
    s.addRow(QStringLiteral("KA"), QStringLiteral("Kx"), QStringLiteral("K1"), Variant(1));
    s.addRow(QStringLiteral("KA"), QStringLiteral("Kx"), QStringLiteral("K1"), Variant(2));
    s.addRow(QStringLiteral("KA"), QStringLiteral("Kx"), QStringLiteral("K2"), Variant(3));
    // A change at level 2 closes level 3 first and then level 2: F3 with 3,00, then F2 with 1 + 2
    // + 3 = 6,00.
    s.addRow(QStringLiteral("KA"), QStringLiteral("Ky"), QStringLiteral("K1"), Variant(4));
    // Only the first field changes here. Ky and K1 stay the same, yet both inner groups must close
    // and open again, because a break at one level breaks those below it.
    s.addRow(QStringLiteral("KB"), QStringLiteral("Ky"), QStringLiteral("K1"), Variant(5));
    s.report.print();
    QStringList got = pageTexts(s.report, 1);
    // The texts of the page header and footer are taken out, so that the list holds only groups,
    // rows and the summary.
    got.removeAll(QStringLiteral("HEADER"));
    got.removeAll(QStringLiteral("Página 1 de 1"));
    // Footers print caption then sum; details their amount.
    const QStringList expected = {
        "KA", "Kx",   "K1", "1,00", "2,00", "F3",   "3,00", "K2",   "3,00", "F3",   "3,00",
        "F2", "6,00", "Ky", "K1",   "4,00", "F3",   "4,00", "F2",   "4,00", "F1",   "10,00",
        "KB", "Ky",   "K1", "5,00", "F3",   "5,00", "F2",   "5,00", "F1",   "5,00", "15,00"};
    EXPECT_EQ(got, expected);
}

TEST(Groups, BreakFieldSwitchedToNoneAtRunTime) {
    SimpleReport s;
    s.addRow(QStringLiteral("KA"), QStringLiteral("Kx"), QStringLiteral("K1"), Variant(1));
    s.addRow(QStringLiteral("KA"), QStringLiteral("Kx"), QStringLiteral("K2"), Variant(2));
    // The handler runs inside print(), so the new break field must take effect for the run already
    // under way. With the field still set, K1 and K2 would give two footers, 1,00 and 2,00.
    s.report.setBeforePrint([&] { s.group[2]->setBreakField(QString()); });
    s.report.print();
    EXPECT_EQ(pageTexts(s.report, 1).count(QStringLiteral("F3")), 1);
    // One group-3 footer for both rows: its sum covers them.
    const QStringList t = pageTexts(s.report, 1);
    EXPECT_EQ(t.at(t.indexOf(QStringLiteral("F3")) + 1), QStringLiteral("3,00"));
}

TEST(Groups, OutlineHasANodePerGroupAndPage) {
    SimpleReport s;
    s.addRow(QStringLiteral("KA"), QStringLiteral("Kx"), QStringLiteral("K1"), Variant(1));
    s.addRow(QStringLiteral("KB"), QStringLiteral("Kx"), QStringLiteral("K1"), Variant(1));
    s.report.print();
    QStringList titles;
    // Level and title are joined into one string, so a single comparison checks nesting, text and
    // order. The page is level 0 and the groups lie below it; KB gets new nodes for Kx and K1
    // although their titles repeat.
    for (const OutlineNode& n : s.report.outline())
        titles << QString::number(n.level) + QLatin1Char(':') + n.title;
    EXPECT_EQ(titles, (QStringList{"0:Página 1", "1:KA", "2:Kx", "3:K1", "1:KB", "2:Kx", "3:K1"}));
}

// A group running onto further pages has its header printed again at the top of each, with the
// text its handler gives it then; a group that starts on a page, even one whose header breaks
// the page, prints its header once. Bookmarks and page counts stay as they were.
TEST(Groups, HeaderReprintedOnPagesTheGroupContinuesOn) {
    struct Case {
        const char* name;
        int firstRows, secondRows;
        // Expected keys with their pages. In "continues", page 2 holds the repeated header, KA's
        // last 10 rows and footer (60 mm), then KB's header and 38 rows, 255 mm in all. KB's other
        // 32 rows go to page 3 under its repeated header.
        std::vector<std::pair<int, QString>> keys;
        int pages;
    };
    // Body 257 mm: header 5 + 50 rows of 5 mm fill page 1. With 49 rows, the first group's
    // footer ends page 1 at 255 mm and the second group's header breaks the page.
    const Case cases[] = {
        {"continues", 60, 70, {{1, "KA"}, {2, "KA (cont.)"}, {2, "KB"}, {3, "KB (cont.)"}}, 3},
        {"header_breaks_page", 49, 10, {{1, "KA"}, {2, "KB"}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimpleReport s;
        for (int l = 1; l < 3; ++l) {
            s.group[l]->setBreakField(QString());
            s.group[l]->header()->setVisible(false);
            s.group[l]->footer()->setVisible(false);
        }
        s.group[0]->setReprintOnSubsequentPage(true);
        auto* key = s.report.component<DBText>(QStringLiteral("keyH1"));
        // Runs before each printing of the header. The suffix has to be cleared as well as set,
        // since one component serves all groups: KB's first header follows KA's repeated one on
        // page 2 and would otherwise read "KB (cont.)".
        s.group[0]->header()->setBeforePrint([&] {
            key->setSuffix(s.report.reprinting() ? QStringLiteral(" (cont.)") : QString());
        });
        for (int i = 0; i < c.firstRows; ++i)
            s.addRow(QStringLiteral("KA"), QString(), QString(), Variant(1));
        for (int i = 0; i < c.secondRows; ++i)
            s.addRow(QStringLiteral("KB"), QString(), QString(), Variant(1));
        s.report.print();
        EXPECT_EQ(keysOnPages(s.report), c.keys);
        ASSERT_EQ(s.report.pageCount(), c.pages);
        // The page count in the footer must include the pages gained through the repeated headers.
        EXPECT_TRUE(
            pageTexts(s.report, c.pages).contains(QStringLiteral("Página %1 de %1").arg(c.pages)));
        // The repeated header sits right under the page header, before the page's first row.
        for (const PlacedText& t : screenTexts(s.report))
            if (t.text.endsWith(QLatin1String("(cont.)")))
                EXPECT_NEAR(t.top, 20.0, 0.01) << t.page;
        // Only the first group level is collected. A repeated header must not add a second
        // bookmark for its group.
        QStringList titles;
        for (const OutlineNode& n : s.report.outline())
            if (n.level == 1)
                titles << n.title;
        EXPECT_EQ(titles, (QStringList{"KA", "KB"}));
    }
}

class MemoWrap : public ::testing::TestWithParam<Memo::Wrap> {};

TEST_P(MemoWrap, LongMemoStretchesItsBand) {
    Report r;
    r.setMargins(10, 10, 10, 10);
    MemoryPipeline p({QStringLiteral("TXT")});
    // Far wider than the 30 mm memo at 7 points, with single spaces between the words, so that the
    // printed lines can be joined back into exactly this text.
    const QString longText = QStringLiteral(
        "Parcela referente ao contrato de fornecimento 2024/118 com vencimento prorrogado "
        "a pedido do cliente; cobranca por boleto registrado no banco 341 agencia 0912.");
    p.addRow({Variant(longText)});
    p.addRow({Variant(QStringLiteral("NEXT"))});
    r.setPipeline(&p);
    r.detail()->setHeight(3.2);
    // Lets the band grow beyond its 3.2 mm, which is room for one line only.
    r.detail()->setDynamicHeight(true);
    auto* memo = r.detail()->add<Memo>(QStringLiteral("memo"), QStringLiteral("TXT"));
    memo->setGeometry(20, 0, 30, 3.2);
    memo->setFont(QStringLiteral("Arial"), 7);
    memo->setWrap(GetParam());
    r.print();

    const auto texts = screenTexts(r);
    std::vector<PlacedText> lines;
    // Stays at -1 if the second row never prints, and the check against the memo's last line then
    // fails.
    double nextTop = -1;
    for (const PlacedText& t : texts) {
        if (t.text == QLatin1String("NEXT"))
            nextTop = t.top;
        else
            lines.push_back(t);
    }
    // Proves that the text did wrap, and makes the later use of lines.back() valid.
    ASSERT_GT(lines.size(), 3u);
    QStringList joined;
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(70); // 10 x points, measured independently of the engine's tables
    const QFontMetricsF fm(f);
    for (const PlacedText& l : lines) {
        joined << l.text;
        // Measured at 70 pixels, ten times the 7 points, so dividing by 10 gives points. The
        // memo's 30 mm are about 85 points, and half a point is allowed for rounding.
        EXPECT_LE(fm.horizontalAdvance(l.text) / 10.0, mmToPoints(30) + 0.5)
            << l.text.toStdString();
    }
    // Wrapping at words drops the space at each line end, so a space is put back between lines.
    // Wrapping at any character drops nothing, and the lines join directly.
    EXPECT_EQ(joined.join(GetParam() == Memo::Wrap::Words ? QStringLiteral(" ") : QString()),
              longText);
    // The next row starts below the memo's last line.
    EXPECT_GT(nextTop, lines.back().top + 2.0);
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_GT(lines[i].top, lines[i - 1].top);
}

INSTANTIATE_TEST_SUITE_P(Modes, MemoWrap,
                         ::testing::Values(Memo::Wrap::Words, Memo::Wrap::AnyCharacter),
                         [](const auto& info) {
                             return std::string(info.param == Memo::Wrap::Words ? "Words"
                                                                                : "AnyCharacter");
                         });

TEST(Components, HiddenColumnAndMovedComponent) {
    SimpleReport s;
    s.addRow(QStringLiteral("KA"), QStringLiteral("Kx"), QStringLiteral("K1"), Variant(1));
    auto* note = s.report.detail()->add<DBText>(QStringLiteral("dbNote"), QStringLiteral("G3"));
    // Starts at 150 mm, well away from where the handler moves it, so that finding the text at the
    // new place proves the move.
    note->setGeometry(150, 0, 20, 4);
    s.report.setBeforePrint([&] {
        s.report.component<DBText>(QStringLiteral("dbAmount"))->setVisible(false);
        // Positions count from the left margin: 1 inch is 25.4 mm, so the text must appear 10 +
        // 25.4 = 35.4 mm from the paper's edge.
        s.report.component<DBText>(QStringLiteral("dbNote"))->setLeftInches(1.0);
    });
    s.report.print();
    int noteCount = 0;
    for (const PlacedText& t : screenTexts(s.report)) {
        // The group header prints K1 as well, so the text alone would not tell the two apart; the
        // position does.
        if (t.text == QLatin1String("K1") && std::abs(t.left - (10 + 25.4)) < 0.01)
            ++noteCount;
    }
    EXPECT_EQ(noteCount, 1);
    // The amount column is gone from the detail; only the group and summary sums show 1,00.
    EXPECT_EQ(pageTexts(s.report, 1).count(QStringLiteral("1,00")), 4);
}

// Lookups by name ignore case and find the first component in printing order, also for
// components and groups added after earlier lookups.
TEST(Components, FoundByNameInPrintingOrder) {
    SimpleReport s;
    // Placed in the page footer before any lookup, so it is at first the only component of that
    // name.
    Component* footerTotal = s.report.pageFooter()->add<Label>(QStringLiteral("lblTotal"));
    EXPECT_EQ(s.report.findComponent(QStringLiteral("dbAmount")), s.amount);
    EXPECT_EQ(s.report.findComponent(QStringLiteral("DBAMOUNT")), s.amount);
    EXPECT_EQ(s.report.findComponent(QStringLiteral("lbltotal")), footerTotal);
    // An unknown name gives null and no error.
    EXPECT_EQ(s.report.findComponent(QStringLiteral("nothing")), nullptr);

    // Added after the lookups above: the summary prints before the page footer, so its
    // component is now the first of that name, whatever the case it was written in.
    Component* summaryTotal = s.report.summary()->add<Label>(QStringLiteral("LBLTOTAL"));
    // The earlier lookup of this name returned the footer's label, so an answer remembered from
    // then would be wrong now.
    EXPECT_EQ(s.report.findComponent(QStringLiteral("lblTotal")), summaryTotal);
    EXPECT_EQ(s.report.findComponent(QStringLiteral("LblTotal")), summaryTotal);

    // A new group's bands print before the detail.
    Group* extra = s.report.addGroup(QStringLiteral("ppGroup4"), QStringLiteral("G3"));
    Component* inGroup = extra->header()->add<Label>(QStringLiteral("lblTotal"));
    EXPECT_EQ(s.report.findComponent(QStringLiteral("LBLTOTAL")), inGroup);
    EXPECT_EQ(s.report.component<Label>(QStringLiteral("lblTotal")), inGroup);
    // The first component of that name is a Label, so asking for it as a DBText gives null and not
    // a pointer of the wrong type.
    EXPECT_EQ(s.report.component<DBText>(QStringLiteral("lblTotal")), nullptr);
}

TEST(Components, UnknownFieldFailsTheRunWithItsName) {
    SimpleReport s;
    s.addRow(QStringLiteral("KA"), QStringLiteral("Kx"), QStringLiteral("K1"), Variant(1));
    // Setting an unknown field name raises nothing here; the error is expected from print().
    s.amount->setFieldName(QStringLiteral("NO_SUCH"));
    try {
        s.report.print();
        // Reached only if print() returns normally. An exception of another type is not caught
        // below and fails the test too.
        FAIL() << "no error";
    } catch (const ReportError& e) {
        // The message must name the field, so that whoever reads it can find the wrong column.
        EXPECT_NE(std::string(e.what()).find("NO_SUCH"), std::string::npos);
    }
}

TEST(PageSetup, PaperNamesOrientationAndInches) {
    Report r;
    // Set before the paper, so the name has to yield the long side as the width: 355.6 x 215.9 mm
    // for Ofício.
    r.setOrientation(Orientation::Landscape);
    r.setPaperName(QStringLiteral("Ofício"));
    EXPECT_DOUBLE_EQ(r.paperWidth(), 355.6);
    EXPECT_DOUBLE_EQ(r.paperHeight(), 215.9);
    // 14 x 25.4 = 355.6, so the width in inches gives the same result as the paper name.
    r.setPaperWidthInches(14);
    EXPECT_DOUBLE_EQ(r.paperWidth(), 355.6);
    r.setPaperName(QStringLiteral("A4"));
    EXPECT_DOUBLE_EQ(r.paperWidth(), 297.0);
    // Turning the page swaps the sides of the paper already chosen, from 297 to 210 mm wide,
    // without naming it again.
    r.setOrientation(Orientation::Portrait);
    EXPECT_DOUBLE_EQ(r.paperWidth(), 210.0);
    // Unknown paper and device names are refused as soon as they are set, before any printing.
    EXPECT_THROW(r.setPaperName(QStringLiteral("Papiro")), ReportError);
    EXPECT_THROW(r.setDeviceType(QStringLiteral("Fax")), ReportError);
}

} // namespace
