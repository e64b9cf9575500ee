/*
 * Checks the report's sums, averages and counts against values worked out apart from it. The first
 * test adds random amounts, keeps its own totals per key, and pairs the printed footers with those
 * keys. The second adds a value with no exact binary form many times to show that the sum does not
 * drift. The last runs a footer handler that reads its group's sum and hides a row, with and
 * without keep-together, and expects the same printed result both times.
 */
#include "ReportFixture.h"

#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

using namespace pendrec;
using namespace pendrec::report;
using namespace pendrec::report::test;

namespace {

TEST(Totals, GroupAndSummarySumsMatchAnIndependentSumAcrossPageBreaks) {
    SimpleReport s;
    // A fixed seed gives the same amounts on each run, so a failure can be repeated.
    QRandomGenerator rng(4711);
    std::map<QString, qint64> byG1, byG2;
    qint64 total = 0;
    // Group "K0" alone spans several pages (300 rows of 5 mm).
    for (int g1 = 0; g1 < 3; ++g1) {
        const int rows = g1 == 0 ? 300 : 25;
        for (int i = 0; i < rows; ++i) {
            // Amounts run from -5.000,00 to 14.999,99, so negative values take part too.
            const qint64 cents = qint64(rng.bounded(2000000)) - 500000;
            const QString k1 = QStringLiteral("K%1").arg(g1);
            // The G2 key carries the G1 key, as in "K0/3", so the second-level keys stay distinct
            // across groups and can index one map.
            const QString k2 = QStringLiteral("%1/%2").arg(k1).arg(i / 10);
            // Currency holds ten-thousandths, hence the factor of 100: 1234 cents become 123400,
            // which is 12.34.
            s.addRow(k1, k2, QString(), Variant(Currency{cents * 100}));
            byG1[k1] += cents;
            byG2[k2] += cents;
            total += cents;
        }
    }
    s.group[2]->setBreakField(QString());
    s.group[2]->footer()->setVisible(false);
    std::map<QString, QString> f1Text, f2Text;
    std::map<QString, double> seenInHandler;
    QString current1, current2;
    s.group[0]->header()->setBeforePrint([&] {});
    s.report.print();
    ASSERT_GT(s.report.pageCount(), 3);

    // Footer sums sit at left 100 + margin 10; pair each with the last key printed before it.
    QString last1, last2;
    std::map<QString, QString> got1, got2;
    QString pendingFooter;
    for (const PlacedText& t : screenTexts(s.report)) {
        // Keys are recognised by their place at the 10 mm margin, with a little slack for the unit
        // conversion, and by being in the maps. The captions F1 and F2 sit at the same edge but
        // are not keys, so they fall through to the branch below.
        if (t.left < 10.01 && byG1.count(t.text))
            last1 = t.text;
        else if (t.left < 10.01 && byG2.count(t.text))
            last2 = t.text;
        else if (t.text == QLatin1String("F1") || t.text == QLatin1String("F2"))
            pendingFooter = t.text;
        else if (!pendingFooter.isEmpty()) {
            (pendingFooter == QLatin1String("F1") ? got1[last1] : got2[last2]) = t.text;
            // Cleared after one text, so later amounts are not taken for the footer's sum.
            pendingFooter.clear();
        }
    }
    // Compared first because got1[k] below would quietly create an empty entry for a missing
    // footer.
    ASSERT_EQ(got1.size(), byG1.size());
    for (const auto& [k, cents] : byG1)
        EXPECT_EQ(got1[k], money(cents)) << k.toStdString();
    ASSERT_EQ(got2.size(), byG2.size());
    for (const auto& [k, cents] : byG2)
        EXPECT_EQ(got2[k], money(cents)) << k.toStdString();
    const QStringList lastPage = pageTexts(s.report, s.report.pageCount());
    EXPECT_TRUE(lastPage.contains(money(total))) << money(total).toStdString();
}

TEST(Totals, SumIsExactOverManyRowsAndAverageRounds) {
    Report r;
    MemoryPipeline p({QStringLiteral("V"), QStringLiteral("D")});
    const int rows = 100000;
    for (int i = 0; i < rows; ++i)
        p.addRow({Variant(0.1), Variant(int(i % 3))}); // 0.1 has no exact binary form
    r.setPipeline(&p);
    auto* sum = r.summary()->add<Calc>(QStringLiteral("sum"), QStringLiteral("V"));
    auto* avg =
        r.summary()->add<Calc>(QStringLiteral("avg"), QStringLiteral("D"), Calc::Function::Average);
    sum->setDisplayFormat(QStringLiteral("#,0.00;(#,0.00)"));
    avg->setDisplayFormat(QStringLiteral("#,0;(#,0)"));
    sum->setGeometry(0, 0, 40, 4);
    avg->setGeometry(50, 0, 40, 4);
    r.summary()->setHeight(5);
    // Starts at a value the sum cannot have, so the check also fails when the handler does not
    // run.
    qint64 sumScaled = -1;
    r.summary()->setBeforePrint([&] { sumScaled = sum->scaledSum(); });
    r.print();
    // 0.1 is 1000 ten-thousandths, so 100000 rows must give exactly 100000000, printed as
    // 10.000,00.
    EXPECT_EQ(sumScaled, qint64(rows) * 1000);
    const QStringList t = pageTexts(r, 1);
    EXPECT_TRUE(t.contains(QStringLiteral("10.000,00")));
    // 0,1,2 repeated: 33334 zeros, 33333 ones, 33333 twos -> mean 0.99999 -> "1".
    EXPECT_TRUE(t.contains(QStringLiteral("1")));
    // Rows holding zero count as well; leaving them out would raise the mean to 1.5.
    EXPECT_EQ(avg->count(), rows);
}

// The parameter switches keep-together on for all three groups.
class FooterHandler : public ::testing::TestWithParam<bool> {};

TEST_P(FooterHandler, SeesItsGroupsSumsAndHidesRows) {
    // The report's foreign-currency rule: a row shows when its sum is positive. With
    // keep-together the handler also runs while groups are measured ahead, on the sums they
    // will have; what prints must not change.
    const bool keepTogether = GetParam();
    SimpleReport s;
    for (Group* g : s.group)
        g->setKeepTogether(keepTogether);
    auto* foreign =
        s.group[0]->footer()->add<Calc>(QStringLiteral("clcForeign"), QStringLiteral("AMOUNT"));
    foreign->setGeometry(100, 5, 40, 4);
    foreign->setDisplayFormat(QStringLiteral("#,0.00;(#,0.00)"));
    // Lets the 10 mm footer shrink when the second row, 5 mm down, is hidden.
    s.group[0]->footer()->setDynamicHeight(true);
    s.group[0]->footer()->setHeight(10);
    auto* tag =
        s.group[0]->footer()->add<Label>(QStringLiteral("lblForeign"), QStringLiteral("FOREIGN"));
    tag->setGeometry(50, 5, 30, 4);
    std::vector<double> seen;
    // By the time this runs the group's sum is complete: KA gives 10.25 - 3.10 = 7.15 and shows
    // the row, KB gives -7.50 and hides it. Visibility is set both ways on each call, so a hidden
    // row comes back for KC.
    s.group[0]->footer()->setBeforePrint([&] {
        seen.push_back(foreign->value());
        tag->setVisible(foreign->value() > 0);
        foreign->setVisible(foreign->value() > 0);
    });
    s.addRow(QStringLiteral("KA"), QString(), QString(), Variant(10.25));
    s.addRow(QStringLiteral("KA"), QString(), QString(), Variant(-3.10));
    s.addRow(QStringLiteral("KB"), QString(), QString(), Variant(-7.5));
    s.addRow(QStringLiteral("KC"), QString(), QString(), Variant(2.0));
    s.report.print();
    const std::vector<double> real{7.15, -7.5, 2.0};
    if (!keepTogether) {
        EXPECT_EQ(seen, real);
    } else {
        // The printing calls come in order among the measuring ones.
        auto it = seen.begin();
        // Looks for each value after the previous match, so 7.15, -7.5 and 2.0 must occur in that
        // order with other calls allowed between. The assertion stops the test before the iterator
        // could step past the end.
        for (double v : real) {
            it = std::find(it, seen.end(), v);
            ASSERT_NE(it, seen.end()) << v;
            ++it;
        }
        EXPECT_GT(seen.size(), real.size());
    }
    const auto texts = screenTexts(s.report);
    int foreignRows = 0;
    double kbFooterTop = 0, kcHeaderTop = 0;
    QString lastKey;
    for (const PlacedText& t : texts) {
        if (t.text == QLatin1String("FOREIGN"))
            ++foreignRows;
        if (t.text == QLatin1String("KC"))
            kcHeaderTop = t.top;
        // The last key seen tells whose footer this is. KC's header follows directly and both
        // texts sit at the top of their bands, so their distance is the printed height of KB's
        // footer.
        if (t.text == QLatin1String("F1") && lastKey == QLatin1String("KB"))
            kbFooterTop = t.top;
        if (t.text.startsWith(QLatin1Char('K')))
            lastKey = t.text;
    }
    EXPECT_EQ(foreignRows, 2);
    // KB's footer shrank to its one visible row (5 mm band, second row hidden).
    EXPECT_NEAR(kcHeaderTop - kbFooterTop, 5.0, 0.01);
    // Amounts stand at 100 mm plus the 10 mm margin. The page number starts there too, and the
    // comma test leaves it out. The closing 1,65 is 7.15 - 7.50 + 2.00.
    QStringList printed;
    for (const PlacedText& t : texts)
        if (t.left > 109 && t.text.contains(QLatin1Char(',')))
            printed << t.text;
    // Details, then per group the F3, F2, F1 sums and the shown foreign sum; then the total.
    EXPECT_EQ(printed,
              (QStringList{"10,25", "(3,10)", "7,15", "7,15", "7,15", "7,15", "(7,50)", "(7,50)",
                           "(7,50)", "(7,50)", "2,00", "2,00", "2,00", "2,00", "2,00", "1,65"}));
}

INSTANTIATE_TEST_SUITE_P(KeepTogether, FooterHandler, ::testing::Bool());

} // namespace
