/*
 * Exercises the preview window as a user would, through key presses, clicks and focus changes, and
 * compares the viewer, the page box and the status text with each other. The fixture's tests share
 * a fresh window and a numbered report; those that show it hand their steps to a helper, which
 * queues them on a timer before the blocking Execute call, so they run against the live window.
 * Expected page counts come from the report's own paper and margins, and a run counter tells
 * whether pages were produced anew. The remaining tests cover the window's languages and the
 * report window that creates and frees its own preview.
 */
#include "framework/TF_Preview.h"
#include "framework/TF_Print_Form5.h"
#include "framework/TNumEdit.h"
#include "framework/ToolBar.h"
#include "tests/framework/Support.h"

#include "platform/forms/Application.h"
#include "platform/forms/LanguageDispatcher.h"
#include "platform/forms/ScriptedDialogs.h"
#include "platform/report/model/Band.h"
#include "platform/report/model/DBText.h"
#include "platform/report/model/Report.h"
#include "platform/report/pipeline/MemoryPipeline.h"
#include "platform/report/printer/PrinterDevice.h"
#include "platform/report/viewer/ReportViewer.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace pendrec;
using framework::TF_Preview;
using framework::TNumEdit;
using report::ReportViewer;

namespace {

// An A4 sheet is 297 mm high and so holds at most 29 rows of 10 mm: 240 rows make at least nine
// pages, enough to have pages between the first and the last.
constexpr int kRows = 240;
constexpr double kRowHeightMm = 10;

// A report of one numbered line per row; counts how often it is produced.
struct NumberedReport {
    // The object must stay where it is built: the report is given the address of `pipeline`, and
    // the handler set below captures `this`.
    NumberedReport() : pipeline(QStringList{QStringLiteral("N")}) {
        for (int i = 1; i <= kRows; ++i)
            pipeline.addRow({Variant(i)});
        report.setPipeline(&pipeline);
        report.setPaperName(QStringLiteral("A4"));
        report.detail()->setHeight(kRowHeightMm);
        report.detail()
            ->add<report::DBText>(QStringLiteral("txtN"), QStringLiteral("N"))
            ->setGeometry(10, 1, 40, 6);
        // This handler belongs to the report, not to a band, so the tests can read `runs` as the
        // number of productions, whatever the number of rows or pages.
        report.setBeforePrint([this] { ++runs; });
    }
    // Rows that fit between the margins of one page.
    int expectedPages() const {
        // Only whole rows count, and the page count is rounded up. With 277 mm usable, for
        // example, 27 rows fit and (240 + 26) / 27 gives 9 pages; the last one is partly filled.
        const double usable = report.paperHeight() - report.marginTop() - report.marginBottom();
        const int perPage = int(usable / kRowHeightMm);
        return (kRows + perPage - 1) / perPage;
    }
    // Declared before `report` so that it is destroyed after it.
    report::MemoryPipeline pipeline;
    report::Report report;
    int runs = 0;
};

// Shows the preview modally and runs `steps` inside it; closes it afterwards unless the steps
// did. Returns whether the window was still open when the steps ended. The steps run from a
// timer in the window's modal loop: had the window not waited there, they would not have run
// when it returns.
bool inPreview(TF_Preview* w, NumberedReport& r, const std::function<void(TF_Preview&)>& steps) {
    bool ran = false;
    bool openAfterSteps = false;
    // The lambda captures locals by reference. That holds because Execute does not return until
    // the window has closed, and the steps run before then.
    QTimer::singleShot(0, w, [&] {
        ran = true;
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        // A failing ASSERT in the steps leaves only their own lambda. Control comes back here, so
        // the window is still closed and the test does not wait for the time-out.
        steps(*w);
        // Read before the close below, which would otherwise hide whether the steps had closed the
        // window themselves.
        openAfterSteps = w->isVisible();
        if (w->isVisible())
            w->close();
    });
    // A test that goes wrong must not hang the run.
    QTimer::singleShot(20000, w, [w] { w->close(); });
    w->Execute(&r.report);
    EXPECT_TRUE(ran) << "the steps inside the preview did not run";
    return openAfterSteps;
}

// GoogleTest builds a new fixture for each test, so `runs` starts at 0 every time. TearDown frees
// the window before the member `r` is destroyed, so the report outlives the window that showed it.
struct PreviewFixture : ::testing::Test {
    void SetUp() override { w = forms::Form::create<TF_Preview>(); }
    void TearDown() override { forms::Form::free(w); }
    ReportViewer* viewer() { return w->ppViewer1(); }
    QScrollBar* vbar() { return viewer()->scrollBox()->verticalScrollBar(); }
    QScrollBar* hbar() { return viewer()->scrollBox()->horizontalScrollBar(); }
    // Sends the key straight to the page box, wherever the focus is. Keys that scroll or change
    // pages are thus tested as typed in that box.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(w->NumEdit1(), Qt::Key(k), mods);
    }
    TF_Preview* w = nullptr;
    NumberedReport r;
};

// Execute is not called here: the "..." status, page 1 and the page-width zoom are what the window
// holds before it has a report.
TEST_F(PreviewFixture, LayoutBeforeShowing) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Visualização"));
    EXPECT_EQ(w->L_Status()->text(), QStringLiteral("..."));
    EXPECT_TRUE(w->L_Status()->font().bold());
    EXPECT_EQ(w->Panel2()->title(), QStringLiteral("Paginação"));
    EXPECT_EQ(w->Panel3()->title(), QStringLiteral("Zoom"));
    EXPECT_EQ(w->B_Sair()->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(w->B_Sair()->toolTip(), QStringLiteral("Fechar a janela"));
    EXPECT_EQ(w->B_Imprime()->text(), QStringLiteral("&Imprime"));
    EXPECT_EQ(w->B_Imprime()->toolTip(), QStringLiteral("Imprimir o relatório"));
    const std::pair<QToolButton*, const char*> hints[] = {
        {w->SpeedButton3(), "Primeira página"},
        {w->SpeedButton4(), "Página anterior"},
        {w->SpeedButton5(), "Próxima página"},
        {w->SpeedButton6(), "Última página"},
    };
    for (const auto& [b, hint] : hints)
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(hint));

    TNumEdit* page = w->NumEdit1();
    EXPECT_EQ(page->decimals(), 0);
    EXPECT_EQ(page->alignment(), Qt::AlignHCenter);
    EXPECT_TRUE(page->font().bold());
    EXPECT_EQ(page->font().pointSize(), 10);
    EXPECT_EQ(page->value(), 1.0);
    EXPECT_EQ(page->toolTip(), QStringLiteral("Ir para a página ..."));

    QStringList entries;
    for (int i = 0; i < w->AdrockComboBox1()->count(); ++i)
        entries << w->AdrockComboBox1()->itemText(i);
    // The order counts as well as the texts, since the whole list is compared.
    EXPECT_EQ(entries, (QStringList{"Largura da Página", "Página Inteira", "Tamanho Normal", "10%",
                                    "25%", "50%", "75%", "100%", "150%"}));
    EXPECT_EQ(w->AdrockComboBox1()->toolTip(), QStringLiteral("Zoom"));

    const std::pair<QAction*, QKeySequence> shortcuts[] = {
        {w->Imprime1(), QKeySequence(Qt::CTRL | Qt::Key_P)},
        {w->Irparapgina1(), QKeySequence(Qt::CTRL | Qt::Key_G)},
        {w->Zoom1(), QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {w->Sair1(), QKeySequence(Qt::Key_Escape)},
    };
    for (const auto& [action, keys] : shortcuts)
        EXPECT_EQ(action->shortcut(), keys) << qPrintable(action->objectName());
    EXPECT_EQ(viewer()->deadSpace(), 30);
    EXPECT_EQ(viewer()->zoomMode(), ReportViewer::ZoomMode::PageWidth);
}

// Production must start with the showing and happen once: moving the focus in and out of the page
// box, or finishing the remaining pages, must not start it again.
TEST_F(PreviewFixture, PagesAreProducedOncePerShowing) {
    inPreview(w, r, [&](TF_Preview& p) {
        EXPECT_TRUE(p.isMaximized());
        EXPECT_TRUE(p.NumEdit1()->hasFocus());
        EXPECT_TRUE(p.Executed());
        // Already 1 when the steps begin, before finishProducing is called: the showing itself
        // started the report.
        EXPECT_EQ(r.runs, 1);
        EXPECT_EQ(p.AdrockComboBox1()->currentText(), QStringLiteral("Largura da Página"));
        // Tool bar left to right: Sair, Imprime, the divider, paging, zoom; paging holds first,
        // previous, the page box, next, last.
        const QWidget* order[] = {p.B_Sair(), p.B_Imprime(), p.ToolButton7(), p.Panel2(),
                                  p.Panel3()};
        for (int i = 1; i < 5; ++i)
            EXPECT_LT(order[i - 1]->x(), order[i]->x()) << i;
        const QWidget* paging[] = {p.SpeedButton3(), p.SpeedButton4(), p.NumEdit1(),
                                   p.SpeedButton5(), p.SpeedButton6()};
        for (int i = 1; i < 5; ++i)
            EXPECT_LT(paging[i - 1]->x(), paging[i]->x()) << i;
        EXPECT_EQ(p.Panel_ToolBar()->height(), 55);
        EXPECT_EQ(p.B_Sair()->size(), QSize(65, 50));

        // Each pass leaves the page box and enters it again. Leaving it goes to the page it holds,
        // which must not produce the report a second time.
        p.AdrockComboBox1()->setFocus();
        p.NumEdit1()->setFocus();
        p.AdrockComboBox1()->setFocus();
        p.NumEdit1()->setFocus();
        // Pages may still be on their way until this call; only after it can the page count be
        // compared with the full total.
        viewer()->finishProducing();
        EXPECT_EQ(r.runs, 1);
        EXPECT_EQ(viewer()->pageCount(), r.expectedPages());
        EXPECT_EQ(p.L_Status()->text(), viewer()->status());
        EXPECT_NE(p.L_Status()->text(), QStringLiteral("..."));
    });
    EXPECT_EQ(r.runs, 1);
}

TEST_F(PreviewFixture, TypedPageAndPagingButtons) {
    // The clicks below need page 4 to be an inner page, distinct from the last one, so that "next"
    // and "last" lead to different results.
    ASSERT_GE(r.expectedPages(), 5);
    inPreview(w, r, [&](TF_Preview& p) {
        viewer()->finishProducing();
        TNumEdit* box = p.NumEdit1();
        ASSERT_TRUE(box->hasFocus());
        EXPECT_EQ(box->selectedText(), box->text()); // typing replaces the number
        // Because the old number is selected, this gives 3; without the selection the digit would
        // be added to the 1 already there.
        QTest::keyClicks(box, QStringLiteral("3"));
        key(Qt::Key_Return);
        EXPECT_EQ(viewer()->absolutePageNo(), 3);

        // Each click starts from the page the one before it left: 3 to 4, back to 3, on to the
        // last page, then to the first.
        const std::pair<QToolButton*, int> clicks[] = {
            {p.SpeedButton5(), 4},
            {p.SpeedButton4(), 3},
            {p.SpeedButton6(), r.expectedPages()},
            {p.SpeedButton3(), 1},
        };
        for (const auto& [button, page] : clicks) {
            button->click();
            EXPECT_EQ(viewer()->absolutePageNo(), page);
            EXPECT_EQ(box->value(), double(page));
        }

        // Leaving the box also goes to the page it holds.
        box->setText(QStringLiteral("2"));
        // Moving the focus away is the only trigger here; Return is not pressed after the text is
        // set.
        p.AdrockComboBox1()->setFocus();
        EXPECT_EQ(viewer()->absolutePageNo(), 2);
    });
}

// A number past either end, typed while that end page shows, leaves the box naming the page
// on screen, whether the box is confirmed or left.
TEST_F(PreviewFixture, TypedPagePastEitherEndShowsTheShownPage) {
    const int last = r.expectedPages();
    inPreview(w, r, [&](TF_Preview& p) {
        viewer()->finishProducing();
        TNumEdit* box = p.NumEdit1();
        // In the first two cases the page does not change, so the box must be corrected without a
        // page move to prompt it. In the last two the view moves to the end nearest the typed
        // number: from page 2, "999" leads to the last page.
        const struct {
            int from;
            const char* typed;
            int shown;
        } cases[] = {{last, "999", last}, {1, "0", 1}, {2, "999", last}, {last, "0", 1}};
        for (const auto& c : cases) {
            for (bool leave : {false, true}) {
                SCOPED_TRACE(std::string(c.typed) + (leave ? " left" : " confirmed"));
                // Puts the view back on the starting page, since the pass before may have moved
                // it; the confirmed and the left variant then begin alike.
                viewer()->gotoPage(c.from);
                box->setFocus();
                box->setText(QString::fromLatin1(c.typed));
                if (leave)
                    p.AdrockComboBox1()->setFocus();
                else
                    key(Qt::Key_Return);
                EXPECT_EQ(viewer()->absolutePageNo(), c.shown);
                EXPECT_EQ(box->value(), double(c.shown));
            }
        }
    });
}

TEST_F(PreviewFixture, PageKeysCrossPageEdges) {
    inPreview(w, r, [&](TF_Preview& p) {
        viewer()->finishProducing();
        viewer()->gotoPage(2);
        // Page Down scrolls ten steps. If the page had less than that to scroll, the first press
        // below would already reach the edge and the in-page case could not be told from the
        // crossing.
        ASSERT_GT(vbar()->maximum(), 10 * vbar()->singleStep()) << "page fits the window";
        const int bottom = vbar()->maximum();

        // Page Down inside the page scrolls by ten steps.
        vbar()->setValue(0);
        key(Qt::Key_PageDown);
        EXPECT_EQ(vbar()->value(), 10 * vbar()->singleStep());
        EXPECT_EQ(viewer()->absolutePageNo(), 2);

        // At the bottom of page 2: the top of page 3.
        vbar()->setValue(bottom);
        key(Qt::Key_PageDown);
        EXPECT_EQ(viewer()->absolutePageNo(), 3);
        EXPECT_EQ(vbar()->value(), 0);
        EXPECT_EQ(p.NumEdit1()->value(), 3.0);

        // At the top of page 3: the bottom of page 2.
        key(Qt::Key_PageUp);
        EXPECT_EQ(viewer()->absolutePageNo(), 2);
        // The maximum is read again rather than taken from `bottom`, so the check holds for the
        // page now shown.
        EXPECT_EQ(vbar()->value(), vbar()->maximum());

        // Page Up inside the page scrolls back by ten steps.
        key(Qt::Key_PageUp);
        EXPECT_EQ(vbar()->value(), vbar()->maximum() - 10 * vbar()->singleStep());
        EXPECT_EQ(viewer()->absolutePageNo(), 2);

        // Home and End alone scroll within the page; with Ctrl they go to the first and last.
        key(Qt::Key_Home);
        EXPECT_EQ(vbar()->value(), 0);
        key(Qt::Key_End);
        EXPECT_EQ(vbar()->value(), vbar()->maximum());
        EXPECT_EQ(viewer()->absolutePageNo(), 2);
        key(Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(viewer()->absolutePageNo(), r.expectedPages());
        key(Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(viewer()->absolutePageNo(), 1);
        // The view is on page 1 at this point, so staying there shows that the key was ignored;
        // from the last page the check would prove nothing.
        key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier); // not Ctrl alone
        EXPECT_EQ(viewer()->absolutePageNo(), 1);

        // Arrows move one step.
        vbar()->setValue(100);
        // Starts from 100, away from the top, so that one step down and one step up can both be
        // seen. The page box must keep the focus throughout.
        key(Qt::Key_Down);
        EXPECT_EQ(vbar()->value(), 100 + vbar()->singleStep());
        key(Qt::Key_Up);
        EXPECT_EQ(vbar()->value(), 100);
        EXPECT_TRUE(p.NumEdit1()->hasFocus());
    });
}

TEST_F(PreviewFixture, ZoomEntriesAndFocusBackInThePageBox) {
    inPreview(w, r, [&](TF_Preview& p) {
        QComboBox* zoom = p.AdrockComboBox1();
        // The order of the cases matters. The window opens in page-width mode, so that entry comes
        // last, when it is a real change, and "Tamanho Normal" comes before "100%", which is
        // compared with the scale it recorded.
        struct Case {
            const char* entry;
            ReportViewer::ZoomMode mode;
            int percent; // 0: not a percentage
        } const cases[] = {
            {"Página Inteira", ReportViewer::ZoomMode::WholePage, 0},
            {"Tamanho Normal", ReportViewer::ZoomMode::Percentage, 100},
            {"10%", ReportViewer::ZoomMode::Percentage, 10},
            {"25%", ReportViewer::ZoomMode::Percentage, 25},
            {"50%", ReportViewer::ZoomMode::Percentage, 50},
            {"75%", ReportViewer::ZoomMode::Percentage, 75},
            {"100%", ReportViewer::ZoomMode::Percentage, 100},
            {"150%", ReportViewer::ZoomMode::Percentage, 150},
            {"Largura da Página", ReportViewer::ZoomMode::PageWidth, 0},
        };
        double normalScale = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.entry);
            // The focus is put on the list first, so that finding it in the page box afterwards
            // shows that the choice moved it there.
            zoom->setFocus();
            const int index = zoom->findText(QString::fromUtf8(c.entry));
            ASSERT_GE(index, 0);
            zoom->setCurrentIndex(index);
            // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so
            // the signal is sent by hand.
            emit zoom->activated(index); // as a choice from the list
            EXPECT_EQ(viewer()->zoomMode(), c.mode);
            if (c.percent)
                EXPECT_EQ(viewer()->zoomPercentage(), c.percent);
            if (QString::fromUtf8(c.entry) == QStringLiteral("Tamanho Normal"))
                normalScale = viewer()->scale();
            if (QString::fromUtf8(c.entry) == QStringLiteral("100%"))
                EXPECT_DOUBLE_EQ(viewer()->scale(), normalScale);
            EXPECT_TRUE(p.NumEdit1()->hasFocus());
        }
        EXPECT_EQ(r.runs, 1);
    });
}

TEST_F(PreviewFixture, ShortCutsMoveTheFocusAndEscapeCloses) {
    const bool open = inPreview(w, r, [&](TF_Preview& p) {
        QTest::keyClick(p.NumEdit1(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(p.AdrockComboBox1()->hasFocus());
        QTest::keyClick(p.AdrockComboBox1(), Qt::Key_G, Qt::ControlModifier);
        EXPECT_TRUE(p.NumEdit1()->hasFocus());
        QTest::keyClick(p.NumEdit1(), Qt::Key_Escape);
    });
    // False means that Escape closed the window, not the helper, which closes it only after
    // recording that it was still open.
    EXPECT_FALSE(open);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(PreviewFixture, ShowingAgainProducesAgain) {
    inPreview(w, r, [](TF_Preview&) {});
    inPreview(w, r, [&](TF_Preview& p) { EXPECT_TRUE(p.Executed()); });
    // The same report object serves both showings, so its counter adds up: one production for
    // each.
    EXPECT_EQ(r.runs, 2);
}

TEST_F(PreviewFixture, ReportErrorsReachTheErrorHandlingAndTheWindowStaysOpen) {
    // Row 1 fails before any page is complete. Row 200 fails well into the report, as at most 29
    // rows fit on a page, so finished pages exist by then.
    for (int failingRow : {1, 200}) {
        SCOPED_TRACE(failingRow);
        ErrorHook hook;
        NumberedReport broken;
        int row = 0;
        // The counter passes `failingRow` once, so the handler throws a single time in each case.
        // This `broken` report is used instead of the fixture's.
        broken.report.detail()->setBeforePrint([&] {
            if (++row == failingRow)
                throw std::runtime_error("linha com defeito");
        });
        QString status;
        const bool open = inPreview(w, broken, [&](TF_Preview& p) {
            // The failing row may be reached only after the window is up, while pages are still
            // being produced, so the message is waited for.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !hook.messages.isEmpty(); }, 5000));
            // Goes to the last page and back to the first before the status is read: the note
            // about the incomplete report must survive paging.
            p.SpeedButton6()->click();
            p.SpeedButton3()->click();
            status = p.L_Status()->text();
        });
        EXPECT_TRUE(open);
        // Stops the test here if there is no message, since the next check reads the first entry.
        ASSERT_EQ(hook.messages.size(), 1);
        EXPECT_TRUE(hook.messages[0].contains(QStringLiteral("linha com defeito")))
            << qPrintable(hook.messages[0]);
        // The pages made before the error are not the whole report, wherever one pages to.
        if (failingRow > 1)
            EXPECT_TRUE(status.contains(QStringLiteral("relatório incompleto")))
                << qPrintable(status);
    }
}

TEST_F(PreviewFixture, PrintingGoesThroughThePrintDialogAndTheWindowStaysOpen) {
    forms::ScriptedDialogs dialogs;
    // Answers the one expected print dialog with a refusal: the report ends up cancelled and no
    // file is written.
    dialogs.printAnswers = {false};
    forms::ScopedDialogService scripted(&dialogs);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("impresso.pdf"));
    const bool open = inPreview(w, r, [&](TF_Preview& p) {
        QTest::keyClick(p.NumEdit1(), Qt::Key_P, Qt::ControlModifier);
        ASSERT_EQ(dialogs.entries.size(), 1u);
        EXPECT_EQ(dialogs.entries[0].kind, forms::ScriptedDialogs::Kind::PrintDialog);
        EXPECT_TRUE(r.report.cancelled());
        EXPECT_FALSE(QFileInfo::exists(pdf));

        // A printer directed to a file by the deployment prints without asking.
        {
            // The variable is visible to the whole process, so the guard removes it as soon as
            // this block ends, before later tests can print.
            qputenv("PENDREC_PRINTER_PDF", pdf.toLocal8Bit());
            const auto restore = qScopeGuard([] { qunsetenv("PENDREC_PRINTER_PDF"); });
            p.B_Imprime()->click();
        }
        // QFileInfo gives size 0 for a missing file too, so this covers both that the file exists
        // and that it has content.
        EXPECT_GT(QFileInfo(pdf).size(), 0);
        // Still the single entry from the first attempt: this time no dialog was asked for.
        EXPECT_EQ(dialogs.entries.size(), 1u);
        EXPECT_EQ(p.ppViewer1()->pageCount(), r.expectedPages());
    });
    report::PrinterDevice::setDialogHandler({});
    EXPECT_TRUE(open);
}

// The base report window's preview: one window per call, freed when it closes.
// The visible texts of the preview, its find bar and Qt's print dialog in each language of the
// window. The preview's "Imprime" and "Sair" take the report window's translations; its paging
// and zoom groups exist in Portuguese only. The print dialog's texts are Qt's catalogue of the
// language (read here straight from the file), Qt's own English texts in English.
TEST(PreviewLanguages, PreviewFindBarAndPrintDialogSpeakTheWindowsLanguage) {
    auto& d = forms::LanguageDispatcher::main();
    const int before = d.activeLanguage();
    // The dispatcher is shared by the whole process. The guard puts the language back even when an
    // ASSERT leaves the test early.
    const auto restore = qScopeGuard([&] { d.setActiveLanguage(before); });
    struct Case {
        int language;
        const char* catalogue; // Qt's translation file, none for English
        QStringList preview;   // B_Sair, B_Imprime, B_Pesquisa, Panel2, Panel3, lblPesquisa
    };
    const Case cases[] = {
        {1, "qt_pt_BR", {"&Sair", "&Imprime", "&Localiza", "Paginação", "Zoom", "Localizar:"}},
        {2, "qt_es", {"&Salir", "&Imprime", "&Buscar", "Paginação", "Zoom", "Buscar:"}},
        {3, nullptr, {"E&xit", "&Print", "&Find", "Paginação", "Zoom", "Find:"}},
    };
    // Texts of the Unix print dialog, by their translation context.
    const std::pair<const char*, const char*> dialogTexts[] = {
        {"QPrintWidget", "&Name:"}, {"QPrintWidget", "P&roperties"}, {"QPrintWidget", "Location:"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        d.setActiveLanguage(c.language);
        // The custom deleter frees the window through Form::free at the end of each pass, and also
        // when an ASSERT returns from the middle of it.
        std::unique_ptr<TF_Preview, void (*)(TF_Preview*)> w(
            forms::Form::create<TF_Preview>(), [](TF_Preview* p) { forms::Form::free(p); });
        QStringList shown;
        for (const char* name : {"B_Sair", "B_Imprime", "B_Pesquisa"})
            shown << w->findChild<QToolButton*>(QLatin1String(name))->text();
        for (const char* name : {"Panel2", "Panel3"})
            shown << w->findChild<QGroupBox*>(QLatin1String(name))->title();
        shown << w->findChild<QLabel*>(QStringLiteral("lblPesquisa"))->text();
        EXPECT_EQ(shown, c.preview);

        // Loaded but never installed: it serves only to look up the expected texts, so it cannot
        // itself translate the dialog being tested.
        QTranslator qt;
        if (c.catalogue)
            ASSERT_TRUE(qt.load(QLatin1String(c.catalogue),
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
                << "qt6-translations-l10n";
        QPrinter printer;
        // Never shown. The texts are read from its child widgets as soon as it is constructed.
        QPrintDialog dialog(&printer);
        QStringList texts;
        for (auto* l : dialog.findChildren<QLabel*>())
            texts << l->text();
        for (auto* b : dialog.findChildren<QAbstractButton*>())
            texts << b->text();
        for (const auto& [context, source] : dialogTexts) {
            const QString expected =
                c.catalogue ? qt.translate(context, source) : QString::fromUtf8(source);
            // QTranslator returns an empty string for a text it does not know, so a changed source
            // text or context stops the test here.
            ASSERT_FALSE(expected.isEmpty()) << context << " " << source;
            // If the catalogue gave back the English text, an untranslated dialog would pass the
            // next check as well.
            if (c.catalogue)
                EXPECT_NE(expected, QString::fromUtf8(source)) << source;
            EXPECT_TRUE(texts.contains(expected))
                << expected.toStdString() << " in " << texts.join(" | ").toStdString();
        }
    }
}

TEST(ReportWindowPreview, CreatesShowsAndFreesThePreview) {
    auto* owner = forms::Form::create<framework::TF_Print_Form5>();
    NumberedReport r;
    // A QPointer turns null when its object is deleted, which lets the test tell a freed window
    // from a hidden one.
    QPointer<TF_Preview> seen;
    bool ran = false;
    // Queued before Preview is called and run from its modal loop, the only time at which
    // F_Preview can be seen pointing to the window.
    QTimer::singleShot(0, owner, [&] {
        ran = true;
        seen = framework::F_Preview;
        ASSERT_NE(seen, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(seen));
        EXPECT_EQ(seen->parentWidget(), owner);
        QTest::keyClick(seen->NumEdit1(), Qt::Key_Escape);
    });
    owner->Preview(owner->B_Visualiza(), &r.report);
    EXPECT_TRUE(ran) << "the checks inside the preview did not run";
    EXPECT_EQ(r.runs, 1);
    // The global pointer must be cleared as well, or it would be left pointing to a deleted
    // window.
    EXPECT_EQ(framework::F_Preview, nullptr);
    EXPECT_TRUE(seen.isNull()); // freed, not just hidden
    forms::Form::free(owner);
}

} // namespace
