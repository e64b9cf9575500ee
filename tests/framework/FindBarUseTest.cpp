// The preview's find bar as a clerk uses it from the keyboard: Esc, and the preview shown again.
#include "framework/FindBar.h"
#include "framework/TF_Preview.h"
#include "framework/TNumEdit.h"

#include "platform/report/model/Band.h"
#include "platform/report/model/DBText.h"
#include "platform/report/model/Report.h"
#include "platform/report/output/PageCache.h"
#include "platform/report/pipeline/MemoryPipeline.h"
#include "platform/report/viewer/ReportViewer.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace pendrec;
using framework::FindBar;
using framework::TF_Preview;

namespace {

// One line a row, 10 mm each; `every`-th line reads "Saldo n", the others "Linha n".
struct WordsReport {
    WordsReport() : pipeline(QStringList{QStringLiteral("T")}) {
        report.setPipeline(&pipeline);
        report.setPaperName(QStringLiteral("A4"));
        report.detail()->setHeight(10);
        report.detail()
            ->add<report::DBText>(QStringLiteral("txtT"), QStringLiteral("T"))
            ->setGeometry(10, 1, 80, 6);
    }
    void fill(int rows, int every) {
        pipeline.clear();
        for (int i = 1; i <= rows; ++i)
            pipeline.addRow({Variant(i % every == 0 ? QStringLiteral("Saldo %1").arg(i)
                                                    : QStringLiteral("Linha %1").arg(i))});
    }
    report::MemoryPipeline pipeline;
    report::Report report;
};

// Shows the preview and runs `steps` in it; the steps close the window themselves. Returns
// whether Execute returned before the time-out closed the window for them.
bool runPreview(TF_Preview* w, WordsReport& r, const std::function<void(TF_Preview&)>& steps) {
    bool timedOut = false;
    QTimer::singleShot(0, w, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        steps(*w);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, w, [&] {
        timedOut = true;
        w->close();
    });
    guard.start(30000);
    w->Execute(&r.report);
    return !timedOut;
}

QLineEdit* findText(FindBar* bar) {
    return bar->findChild<QLineEdit*>(QStringLiteral("edtPesquisa"));
}
QLabel* findStatus(FindBar* bar) {
    return bar->findChild<QLabel*>(QStringLiteral("L_Pesquisa"));
}

// Waits until the bar's status reads `text` (the search runs on the event loop); false after
// 20 seconds. (QTest's QTRY macros report to QTest, which a GoogleTest run never reads.)
bool statusBecomes(FindBar* bar, const QString& text) {
    return QTest::qWaitFor([&] { return findStatus(bar)->text() == text; }, 20000);
}

} // namespace

// Esc in the find bar closes the bar and leaves the preview open on the same page, the focus
// back in the page box; the next Esc leaves the preview. Esc with the bar closed leaves at once.
TEST(FindBarUse, EscClosesTheBarFirstThenThePreview) {
    WordsReport r;
    r.fill(200, 10);
    auto* w = forms::Form::create<TF_Preview>(nullptr);
    bool stillOpenAfterFirstEsc = false;
    int pageAfterFirstEsc = 0;
    const bool closedByKeys = runPreview(w, r, [&](TF_Preview& p) {
        FindBar* bar = p.Panel_Pesquisa();
        QTest::keyClick(&p, Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(bar->isVisible());
        QLineEdit* edit = findText(bar);
        ASSERT_TRUE(edit->hasFocus());
        QTest::keyClicks(edit, QStringLiteral("saldo 150"));
        ASSERT_TRUE(statusBecomes(bar, QStringLiteral("1 de 1")))
            << findStatus(bar)->text().toStdString();
        const int page = p.ppViewer1()->absolutePageNo();
        EXPECT_GT(page, 1); // the match moved the view off page 1

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
        stillOpenAfterFirstEsc = p.isVisible();
        pageAfterFirstEsc = p.ppViewer1()->absolutePageNo();
        EXPECT_FALSE(bar->isVisible());
        EXPECT_TRUE(edit->text().isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), p.NumEdit1());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(page, pageAfterFirstEsc);
    });
    EXPECT_TRUE(stillOpenAfterFirstEsc);
    EXPECT_TRUE(closedByKeys) << "the second Esc did not leave the preview";
    EXPECT_FALSE(w->isVisible());
    delete w;
}

// The preview shown a second time produces its pages again: a search left open in the bar
// runs over the new pages (and their new contents), not over the first showing's.
TEST(FindBarUse, ShownAgainSearchesTheNewPages) {
    WordsReport r;
    r.fill(300, 10); // "Saldo 10" .. "Saldo 300": 30 lines
    QPointer<TF_Preview> w = forms::Form::create<TF_Preview>(nullptr);
    bool closed = runPreview(w, r, [&](TF_Preview& p) {
        p.B_Pesquisa()->click();
        findText(p.Panel_Pesquisa())->setText(QStringLiteral("saldo"));
        EXPECT_TRUE(statusBecomes(p.Panel_Pesquisa(), QStringLiteral("1 de 30")));
        p.B_Sair()->click();
    });
    EXPECT_TRUE(closed);
    ASSERT_TRUE(w);

    r.fill(300, 4); // now every 4th line: 75, spread over other pages
    QString textShown;
    closed = runPreview(w, r, [&](TF_Preview& p) {
        FindBar* bar = p.Panel_Pesquisa();
        EXPECT_TRUE(bar->isVisible());
        textShown = findText(bar)->text();
        const bool found = statusBecomes(bar, QStringLiteral("1 de 75"));
        EXPECT_TRUE(found) << findStatus(bar)->text().toStdString();
        if (!found) {
            p.B_Sair()->click();
            return;
        }
        // Every match lies on a page of this showing and reads "Saldo" there.
        const auto cache = p.ppViewer1()->pageCache();
        for (const auto& m : bar->search().matches())
            ASSERT_LT(m.page, cache->count());
        bar->findNext();
        EXPECT_EQ(findStatus(bar)->text(), QStringLiteral("2 de 75"));
        p.B_Sair()->click();
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(textShown, QStringLiteral("saldo")); // the text carried over, unchanged
    delete w;
}
