#include "framework/FindBar.h"
#include "framework/TF_Preview.h"
#include "tests/framework/Support.h"

#include "platform/forms/LanguageDispatcher.h"
#include "platform/report/model/Band.h"
#include "platform/report/model/DBText.h"
#include "platform/report/model/Page.h"
#include "platform/report/model/Report.h"
#include "platform/report/output/PageCache.h"
#include "platform/report/pipeline/MemoryPipeline.h"
#include "platform/report/viewer/ReportViewer.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace pendrec;
using framework::FindBar;
using framework::TF_Preview;

namespace {

constexpr int kFindBarRows = 3000;
constexpr int kEvery = 7; // every 7th line reads "AÇÃO n", the others "Linha n"

QString lineText(int i) {
    return i % kEvery == 0 ? QStringLiteral("AÇÃO %1").arg(i) : QStringLiteral("Linha %1").arg(i);
}

// A report of one line per row, 10 mm each: about 27 lines a page, over a hundred pages.
// While `slow` holds, each line takes a few milliseconds to produce: the pages then keep
// arriving for many seconds, whatever the machine's speed.
struct LinesReport {
    LinesReport() : pipeline(QStringList{QStringLiteral("T")}) {
        for (int i = 1; i <= kFindBarRows; ++i)
            pipeline.addRow({Variant(lineText(i))});
        report.setPipeline(&pipeline);
        report.setPaperName(QStringLiteral("A4"));
        report.detail()->setHeight(10);
        report.detail()
            ->add<report::DBText>(QStringLiteral("txtT"), QStringLiteral("T"))
            ->setGeometry(10, 1, 80, 6);
        report.detail()->setBeforePrint([this] {
            if (slow)
                QThread::msleep(3);
        });
    }
    report::MemoryPipeline pipeline;
    report::Report report;
    bool slow = false;
};

// Shows the preview modally and runs `steps` inside it. The steps run from a timer in the
// window's modal loop: had the window not waited there, they would not have run when it returns.
void inPreview(TF_Preview* w, LinesReport& r, const std::function<void(TF_Preview&)>& steps) {
    bool ran = false;
    QTimer::singleShot(0, w, [&] {
        ran = true;
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        steps(*w);
        w->close();
    });
    QTimer::singleShot(60000, w, [w] { w->close(); }); // a test gone wrong must not hang
    w->Execute(&r.report);
    EXPECT_TRUE(ran) << "the steps inside the preview did not run";
}

// Waits for the bar's status to read `expected`; the last text seen otherwise.
::testing::AssertionResult statusBecomes(const QLabel* status, const QString& expected,
                                         int timeoutMs = 30000) {
    if (QTest::qWaitFor([&] { return status->text() == expected; }, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "status \"" << status->text().toStdString()
                                         << "\", expected \"" << expected.toStdString() << "\"";
}

// Whether the page shown prints line n.
bool shownPagePrints(const report::ReportViewer& v, int line) {
    const auto page = v.pageCache()->page(v.absolutePageNo() - 1);
    for (const report::PageOp& op : page->ops)
        if (op.type == report::PageOp::Text && op.text == lineText(line))
            return true;
    return false;
}

} // namespace

// Ctrl+F opens the bar; "acao" finds every "AÇÃO" line, case and accents aside, while the pages
// are still being produced; next and previous walk the matches across pages and wrap around.
TEST(FindBar, FindsAccentedTextAcrossPagesAsTheyArrive) {
    LinesReport r;
    r.slow = true;
    auto* w = forms::Form::create<TF_Preview>(nullptr);
    inPreview(w, r, [&](TF_Preview& p) {
        FindBar* bar = p.Panel_Pesquisa();
        auto* edit = bar->findChild<QLineEdit*>(QStringLiteral("edtPesquisa"));
        auto* status = bar->findChild<QLabel*>(QStringLiteral("L_Pesquisa"));
        ASSERT_TRUE(edit && status);
        EXPECT_FALSE(bar->isVisible());
        QTest::keyClick(&p, Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(bar->isVisible());
        EXPECT_TRUE(edit->hasFocus());

        ASSERT_TRUE(p.ppViewer1()->busy()) << "the pages are still being produced";
        QTest::keyClicks(edit, QStringLiteral("acao"));
        // The first match shows at once, before every page is there or searched.
        EXPECT_EQ(bar->current(), 0);
        EXPECT_TRUE(status->text().endsWith(QChar(0x2026))) << status->text().toStdString();
        r.slow = false;

        const int expected = kFindBarRows / kEvery;
        ASSERT_TRUE(statusBecomes(status, QStringLiteral("1 de %1").arg(expected)));
        EXPECT_FALSE(p.ppViewer1()->busy());
        EXPECT_EQ(int(bar->search().matches().size()), expected);
        EXPECT_TRUE(shownPagePrints(*p.ppViewer1(), kEvery));

        for (int i = 0; i < 40; ++i)
            bar->findNext();
        EXPECT_EQ(status->text(), QStringLiteral("41 de %1").arg(expected));
        EXPECT_TRUE(shownPagePrints(*p.ppViewer1(), 41 * kEvery));

        for (int i = 0; i < 41; ++i)
            bar->findPrevious();
        EXPECT_EQ(status->text(), QStringLiteral("%1 de %1").arg(expected)); // wrapped
        EXPECT_TRUE(shownPagePrints(*p.ppViewer1(), expected * kEvery));

        edit->setText(QStringLiteral("linha 12"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !status->text().endsWith(QChar(0x2026)); }, 30000))
            << status->text().toStdString();
        // "Linha 12", "Linha 120".."Linha 129" (126 is an "AÇÃO" line), "Linha 1200".."1299"
        // (every 7th of those is not) and so on: counted from the rows, not from the bar.
        int lines = 0;
        for (int i = 1; i <= kFindBarRows; ++i)
            lines += i % kEvery != 0 && QString::number(i).startsWith(QLatin1String("12"));
        EXPECT_EQ(status->text(), QStringLiteral("1 de %1").arg(lines));

        edit->setText(QStringLiteral("nada disso"));
        ASSERT_TRUE(statusBecomes(status, QStringLiteral("Não encontrado")));
        EXPECT_EQ(bar->current(), -1);
    });
    delete w;
}

// The bar speaks the window's language.
TEST(FindBar, TextsInTheActiveLanguage) {
    auto& d = forms::LanguageDispatcher::main();
    const int before = d.activeLanguage();
    const auto restore = qScopeGuard([&] { d.setActiveLanguage(before); });
    struct Case {
        int language;
        const char *caption, *button, *found, *none;
    };
    const Case cases[] = {{1, "Localizar:", "&Localiza", "1 de 3", "Não encontrado"},
                          {2, "Buscar:", "&Buscar", "1 de 3", "No encontrado"},
                          {3, "Find:", "&Find", "1 of 3", "Not found"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        d.setActiveLanguage(c.language);
        LinesReport r;
        auto* w = forms::Form::create<TF_Preview>(nullptr);
        inPreview(w, r, [&](TF_Preview& p) {
            FindBar* bar = p.Panel_Pesquisa();
            EXPECT_EQ(bar->findChild<QLabel*>(QStringLiteral("lblPesquisa"))->text(),
                      QString::fromUtf8(c.caption));
            EXPECT_EQ(p.B_Pesquisa()->text(), QString::fromUtf8(c.button));
            p.B_Pesquisa()->click();
            auto* edit = bar->findChild<QLineEdit*>(QStringLiteral("edtPesquisa"));
            auto* status = bar->findChild<QLabel*>(QStringLiteral("L_Pesquisa"));
            edit->setText(QStringLiteral("ação 70")); // "AÇÃO 70", "AÇÃO 700", "AÇÃO 707"
            ASSERT_TRUE(statusBecomes(status, QString::fromUtf8(c.found)));
            edit->setText(QStringLiteral("zzz"));
            ASSERT_TRUE(statusBecomes(status, QString::fromUtf8(c.none)));
        });
        delete w;
    }
}
