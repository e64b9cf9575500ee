/*
 * Drives the report, single and consult base windows with simulated keys and clicks and checks
 * what the user would see. Most tests build a window through shown, which runs its creation step
 * before displaying it, then act on the controls that Controls adds to every family. ReportWindow
 * records the sender, focus and guard flag of each handler run, so a test can judge a click after
 * it has ended. Errors raised inside a click are read back from an ErrorHook.
 */
#include "framework/ButtonClicks.h"
#include "framework/PrintDialog.h"
#include "framework/TF_Consult_Form5.h"
#include "framework/TF_Print_Form5.h"
#include "framework/TF_Single_Form5.h"
#include "framework/TNumEdit.h"
#include "framework/ToolBar.h"
#include "tests/framework/Support.h"

#include "platform/forms/Abort.h"
#include "platform/forms/Application.h"
#include "platform/forms/LanguageDispatcher.h"
#include "platform/forms/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <type_traits>

using namespace pendrec;
using framework::TF_Consult_Form5;
using framework::TF_Print_Form5;
using framework::TF_Single_Form5;
using framework::TNumEdit;

namespace {

// The controls every test window holds, in tab order: two edit boxes around a code field, a
// grid of 3 x 3 and a multi-line box.
template <class Base> class Controls : public Base {
public:
    // Qt's default tab chain follows the order in which the children are created, so reordering
    // these blocks changes where Enter is expected to move the focus. With top = 50 the boxes sit
    // at 50, 80 and 110, the grid spans 140 to 260, the memo 270 to 330, and the window is 350
    // high.
    explicit Controls(int top) {
        edt1 = new QLineEdit(this);
        edt1->setObjectName(QStringLiteral("edt1"));
        edt1->setGeometry(10, top, 120, 22);
        num1 = new TNumEdit(this);
        num1->setObjectName(QStringLiteral("num1"));
        num1->setDecimals(0);
        num1->setGeometry(10, top + 30, 120, 22);
        edt2 = new QLineEdit(this);
        edt2->setObjectName(QStringLiteral("edt2"));
        edt2->setGeometry(10, top + 60, 120, 22);
        grid = new QTableView(this);
        grid->setObjectName(QStringLiteral("grid"));
        // setModel does not take ownership, so the grid is made the model's parent and deletes it.
        grid->setModel(new QStandardItemModel(3, 3, grid));
        grid->setGeometry(10, top + 90, 300, 120);
        memo = new QPlainTextEdit(this);
        memo->setObjectName(QStringLiteral("memo"));
        memo->setGeometry(10, top + 220, 200, 60);
        this->resize(420, top + 300);
    }
    QLineEdit* edt1;
    TNumEdit* num1;
    QLineEdit* edt2;
    QTableView* grid;
    QPlainTextEdit* memo;
};

// A report window as derived windows write them: the hook calls the base first.
class ReportWindow : public Controls<TF_Print_Form5> {
public:
    // With true, the print button's click is bound to the view handler instead, so both buttons
    // lead to one method and differ only in the sender.
    explicit ReportWindow(bool imprimeRunsVisualiza = false) : Controls(50) {
        if (imprimeRunsVisualiza)
            framework::bindClick(B_Imprime(), [this](QObject* s) { B_VisualizaClick(s); });
    }
    void B_VisualizaClick(QObject* sender) override {
        // Recording comes after the base call, so a run that the base ends with an exception
        // leaves no entry in visualiza.
        TF_Print_Form5::B_VisualizaClick(sender);
        visualiza.push_back(sender);
        focusDuringClick = QApplication::focusWidget();
        botaoDuringClick = BotaoClicado();
        // The callback comes last, so a run is already recorded when the callback throws.
        if (onVisualiza)
            onVisualiza();
    }
    void B_ImprimeClick(QObject* sender) override {
        TF_Print_Form5::B_ImprimeClick(sender);
        imprime.push_back(sender);
    }
    std::vector<QObject*> visualiza;
    std::vector<QObject*> imprime;
    QWidget* focusDuringClick = nullptr;
    bool botaoDuringClick = false;
    std::function<void()> onVisualiza;
};

class SingleWindow : public Controls<TF_Single_Form5> {
public:
    SingleWindow() : Controls(50) {}
};

class ConsultWindow : public Controls<TF_Consult_Form5> {
public:
    ConsultWindow() : Controls(50) {}
};

// Takes ownership of raw. The expectation is non-fatal because the fatal kind needs a function
// returning void; a window that fails to become active is still returned and the test goes on.
template <class W> std::unique_ptr<W> shown(W* raw) {
    std::unique_ptr<W> w(raw);
    w->runCreate();
    EXPECT_TRUE(showActive(w.get()));
    return w;
}

// Gives null when no child has the name or the child is not a QToolButton, so callers assert on it
// before use.
QToolButton* button(QWidget* w, const char* name) {
    return w->findChild<QToolButton*>(QString::fromLatin1(name));
}

// --- layout ---------------------------------------------------------------------------------

TEST(ReportWindowLayout, ToolBarButtonsCaptionsHintsAndVisibility) {
    auto w = shown(new ReportWindow);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Relatorio"));
    struct Expected {
        const char* name;
        const char* caption;
        const char* hint;
        bool shown;
    } const buttons[] = {
        {"B_Visualiza", "&Visualiza", "Exibir o relatório em vídeo", true},
        {"B_Imprime", "&Imprime", "Imprimir o relatório", true},
        {"B_Exportar", "E&xportar", "Exportar", false},
        {"B_Envia", "&Envia", "Enviar E-mail", false},
        {"B_Sair", "&Sair", "Fechar a janela", true},
    };
    // Starting at -1 lets a first button at x = 0 pass the strict comparison.
    int previousX = -1;
    for (const Expected& e : buttons) {
        SCOPED_TRACE(e.name);
        QToolButton* b = button(w.get(), e.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromUtf8(e.caption));
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(e.hint));
        EXPECT_EQ(b->isVisible(), e.shown);
        EXPECT_EQ(b->size(), QSize(65, 32)); // the whole tool bar: picture and underline fit
        // Hidden buttons take no part in the order check, so B_Sair is compared with B_Imprime,
        // the last visible one before it.
        if (e.shown) {
            EXPECT_GT(b->x(), previousX); // left to right in table order
            previousX = b->x();
        }
    }
    for (const char* name :
         {"Panel_ToolBar", "Panel_TopToolBar", "ToolBar1", "Bevel_Panel", "ToolButton1"})
        EXPECT_NE(w->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(w->findChild<QWidget*>(QStringLiteral("Panel_ToolBar"))->height(), 37);
    EXPECT_GT(w->ToolButton1()->x(), w->B_Sair()->x());
    auto* printDialog = w->findChild<framework::PrintDialog*>(QStringLiteral("PrintDialog1"));
    ASSERT_NE(printDialog, nullptr);
    EXPECT_TRUE(printDialog->allowPageRange());
    EXPECT_TRUE(w->keyPreview());
}

// Each shown button of the report window's tool bar has a picture of at least 16 pixels and
// fills the tool bar's height, clear of the line under it, with its Alt-key letter underlined.
TEST(ReportWindowLayout, LegiblePicturesInButtonsAsHighAsTheToolBar) {
    auto w = shown(new ReportWindow);
    QWidget* bevel = w->findChild<QWidget*>(QStringLiteral("Bevel_Panel"));
    ASSERT_NE(bevel, nullptr);
    // Both the line and the buttons are mapped to window coordinates, since their own positions
    // are relative to different parents.
    const int lineTop = bevel->mapTo(w.get(), QPoint(0, 0)).y();
    for (const char* name : {"B_Visualiza", "B_Imprime", "B_Sair"}) {
        SCOPED_TRACE(name);
        QToolButton* b = button(w.get(), name);
        ASSERT_NE(b, nullptr);
        EXPECT_GE(b->iconSize().width(), 16);
        EXPECT_GE(b->iconSize().height(), 16);
        EXPECT_FALSE(b->icon().pixmap(b->iconSize()).isNull());
        const QRect r(b->mapTo(w.get(), QPoint(0, 0)), b->size());
        EXPECT_GE(r.top(), 0);
        // QRect::bottom is the last row inside the rectangle, top + height - 1. A button 32 high
        // at y = 2 ends at row 33, so the line may start at 34 at the earliest.
        EXPECT_LE(r.bottom(), lineTop - 1) << "the line under the tool bar covers the caption";
        EXPECT_GE(b->height(), 32);
        // The Alt-key letter is underlined: the caption with its '&' looks different from the
        // same caption without it.
        const QImage underlined = b->grab().toImage();
        const QString caption = b->text();
        // The '&' is removed from a copy, so caption still holds the original text to put back
        // after the second picture.
        b->setText(QString(caption).remove(QLatin1Char('&')));
        const QImage plain = b->grab().toImage();
        b->setText(caption);
        EXPECT_NE(underlined, plain) << "no underline under the Alt-key letter";
    }
}

// The window is already open when the language changes, so the texts have to be replaced in place.
// The dispatcher is shared by the whole process, which is why Portuguese stands last in the table:
// the other tests expect Portuguese captions. A new language must go before it.
TEST(ReportWindowLayout, TextsFollowTheLanguageDispatcher) {
    auto w = shown(new ReportWindow);
    forms::LanguageDispatcher& d = forms::LanguageDispatcher::main();
    struct Texts {
        int language;
        const char* caption;
        const char* visualiza;
        const char* imprime;
        const char* sair;
        const char* sairHint;
        const char* enviaHint;
    } const table[] = {
        {forms::Spanish, "Reporte", "&Ver", "&Imprime", "&Salir", "Cierre la ventana",
         "Enviar correo"},
        {forms::English, "Report", "&View", "&Print", "E&xit", "Close the window", "Send E-mail"},
        {forms::Portuguese, "Relatorio", "&Visualiza", "&Imprime", "&Sair", "Fechar a janela",
         "Enviar E-mail"},
    };
    for (const Texts& t : table) {
        SCOPED_TRACE(t.language);
        d.setActiveLanguage(t.language);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(t.caption));
        EXPECT_EQ(w->B_Visualiza()->text(), QString::fromUtf8(t.visualiza));
        EXPECT_EQ(w->B_Imprime()->text(), QString::fromUtf8(t.imprime));
        EXPECT_EQ(w->B_Sair()->text(), QString::fromUtf8(t.sair));
        EXPECT_EQ(w->B_Sair()->toolTip(), QString::fromUtf8(t.sairHint));
        EXPECT_EQ(w->B_Envia()->toolTip(), QString::fromUtf8(t.enviaHint));
    }
    EXPECT_EQ(d.activeLanguage(), forms::Portuguese);
}

TEST(SingleWindowLayout, SairFirstAndTheConsultButtons) {
    auto single = shown(new SingleWindow);
    EXPECT_EQ(single->windowTitle(), QStringLiteral("<Inserir um Título>"));
    EXPECT_EQ(single->B_Sair()->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(single->B_Sair()->toolTip(), QStringLiteral("Fechar a tela"));
    EXPECT_EQ(single->Sair1()->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_TRUE(single->PopupMenu3()->actions().contains(single->Sair1()));
    EXPECT_NE(single->findChild<QWidget*>(QStringLiteral("Panel_Separator_1")), nullptr);

    auto consult = shown(new ConsultWindow);
    EXPECT_EQ(consult->B_Sair()->toolTip(), QStringLiteral("Fechar a janela"));
    struct Expected {
        const char* name;
        const char* caption;
        const char* hint;
        bool shown;
    } const buttons[] = {
        {"B_Localiza", "&Localizar", "Localiza um registro", true},
        {"b_detalhe", "&Detalhes", "Exibir detalhes do item selecionado", true},
        {"b_imprime", "&Imprime", "Imprimir os dados da consulta", true},
        {"b_grafico", "&Gráfico", "Exibir o gráfico da consulta", false},
    };
    // The order check starts from ToolButton1, itself right of B_Sair, so the loop proves that the
    // visible consult buttons follow both.
    int previousX = consult->ToolButton1()->x();
    EXPECT_GT(previousX, consult->B_Sair()->x());
    for (const Expected& e : buttons) {
        SCOPED_TRACE(e.name);
        QToolButton* b = button(consult.get(), e.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromUtf8(e.caption));
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(e.hint));
        EXPECT_EQ(b->isVisible(), e.shown);
        if (e.shown) {
            EXPECT_GT(b->x(), previousX);
            previousX = b->x();
        }
    }
}

// The host's owner window is never shown: centring over it would put the windows near the
// top-left corner of the screen.
TEST(WindowPlacement, BothFamiliesOpenCentredOnTheScreen) {
    QWidget owner(nullptr, Qt::Window | Qt::FramelessWindowHint);
    owner.setAttribute(Qt::WA_DontShowOnScreen);
    owner.setGeometry(0, 0, 200, 150);
    const std::function<forms::Form*()> makers[] = {
        [&] { return new TF_Print_Form5(&owner); },
        [&] { return new TF_Single_Form5(&owner); },
        [&] { return new TF_Consult_Form5(&owner); },
    };
    for (const auto& make : makers) {
        // Each window is deleted at the end of its pass, before owner goes out of scope, so the
        // parent never deletes it a second time.
        std::unique_ptr<forms::Form> w(make());
        SCOPED_TRACE(w->metaObject()->className());
        w->resize(420, 300);
        w->runCreate();
        ASSERT_TRUE(showActive(w.get()));
        const QRect screen = w->screen()->availableGeometry();
        // The frame, title bar included, is what sits in the middle.
        const QRect frame = w->frameGeometry();
        // On an available area of 1920 x 1080 at the origin, a frame of 420 x 330 is expected at
        // (750, 375). Adding the screen's x and y keeps this right when a panel or a second
        // monitor shifts the area.
        const QPoint expected(screen.x() + (screen.width() - frame.width()) / 2,
                              screen.y() + (screen.height() - frame.height()) / 2);
        // The horizontal and vertical errors are added together, so one pixel of rounding on each
        // axis still passes.
        EXPECT_LE((frame.topLeft() - expected).manhattanLength(), 2)
            << frame.x() << "," << frame.y() << " expected " << expected.x() << "," << expected.y();
    }
}

// --- keyboard -------------------------------------------------------------------------------

// The keyboard rules that report and single windows share.
template <class W> class EnterKeyInBothFamilies : public ::testing::Test {};

// GoogleTest appends this name to the suite's, giving EnterKeyInBothFamilies/ReportWindow instead
// of a bare index. Any type other than ReportWindow is named SingleWindow, so a third type in the
// list needs a branch of its own.
struct FamilyName {
    template <class W> static std::string GetName(int) {
        return std::is_same_v<W, ReportWindow> ? "ReportWindow" : "SingleWindow";
    }
};

using BothFamilies = ::testing::Types<ReportWindow, SingleWindow>;
TYPED_TEST_SUITE(EnterKeyInBothFamilies, BothFamilies, FamilyName);

TYPED_TEST(EnterKeyInBothFamilies, MovesToTheNextField) {
    auto w = shown(new TypeParam);
    w->edt1->setFocus();
    w->edt1->setText(QStringLiteral("abc"));
    // returnPressed fires when a line edit handles Enter itself, so a count of zero shows that the
    // window took the key first.
    QSignalSpy returned(w->edt1, &QLineEdit::returnPressed);
    QTest::keyClick(w->edt1, Qt::Key_Return);
    EXPECT_TRUE(w->num1->hasFocus());
    EXPECT_EQ(returned.count(), 0); // the edit box never saw the key
    EXPECT_EQ(w->edt1->text(), QStringLiteral("abc"));

    // The code field refuses Enter with a beep when it sees it; here it never does.
    QTest::keyClick(w->num1, Qt::Key_Return);
    EXPECT_TRUE(w->edt2->hasFocus());
}

// Starting at column 0 of row 1, four Enters give columns 1, 2, 0 and 1. The third wraps to the
// first column of the same row; it neither steps down a row nor leaves the grid.
TYPED_TEST(EnterKeyInBothFamilies, MovesTheGridColumnAndWraps) {
    auto w = shown(new TypeParam);
    QAbstractItemModel* m = w->grid->model();
    w->grid->setFocus();
    w->grid->setCurrentIndex(m->index(1, 0));
    // Qt's item views emit activated when Enter reaches them with a valid current cell, so this
    // count tells whether the window moved the column and still let the key through.
    QSignalSpy activated(w->grid, &QAbstractItemView::activated);
    const int expectedColumns[] = {1, 2, 0, 1};
    for (int column : expectedColumns) {
        QTest::keyClick(w->grid, Qt::Key_Return);
        EXPECT_EQ(w->grid->currentIndex().column(), column);
        EXPECT_EQ(w->grid->currentIndex().row(), 1);
        EXPECT_TRUE(w->grid->hasFocus());
    }
    // The Enter was not consumed: the grid got every one of them.
    EXPECT_EQ(activated.count(), 4);
}

// The keys are sent to the memo itself, whatever has the focus, so a swallowed Enter would show as
// "abc" and a moved focus only in the last check.
TYPED_TEST(EnterKeyInBothFamilies, BreaksTheLineInAMemo) {
    auto w = shown(new TypeParam);
    w->memo->setFocus();
    QTest::keyClicks(w->memo, QStringLiteral("ab"));
    QTest::keyClick(w->memo, Qt::Key_Return);
    QTest::keyClicks(w->memo, QStringLiteral("c"));
    EXPECT_EQ(w->memo->toPlainText(), QStringLiteral("ab\nc"));
    EXPECT_TRUE(w->memo->hasFocus());
}

// The dynamic property alone marks the grid, which stays a plain QTableView. In a single window
// the mark stops the column move, so the current cell remains in column 0. In a report window
// Enter goes to the next control in tab order, the memo.
TEST(EnterKey, TheComponentSuiteGridIsExemptOnlyInSingleWindows) {
    auto single = shown(new SingleWindow);
    single->grid->setProperty("componentSuiteGrid", true);
    single->grid->setFocus();
    single->grid->setCurrentIndex(single->grid->model()->index(0, 0));
    QTest::keyClick(single->grid, Qt::Key_Return);
    EXPECT_TRUE(single->grid->hasFocus());
    EXPECT_EQ(single->grid->currentIndex().column(), 0);

    auto report = shown(new ReportWindow);
    report->grid->setProperty("componentSuiteGrid", true);
    report->grid->setFocus();
    report->grid->setCurrentIndex(report->grid->model()->index(0, 0));
    QTest::keyClick(report->grid, Qt::Key_Return);
    EXPECT_TRUE(report->memo->hasFocus()); // consumed: the focus moved on
}

TEST(EscapeKey, ClosesSingleAndConsultWindowsButNotReportWindows) {
    auto single = shown(new SingleWindow);
    single->edt1->setFocus();
    QTest::keyClick(single->edt1, Qt::Key_Escape);
    EXPECT_FALSE(single->isVisible());

    auto consult = shown(new ConsultWindow);
    consult->num1->setFocus();
    QTest::keyClick(consult->num1, Qt::Key_Escape);
    EXPECT_FALSE(consult->isVisible());

    auto report = shown(new ReportWindow);
    report->edt1->setFocus();
    // Escape is tried from a plain edit box and from the code field, as each control type may
    // treat the key in its own way.
    QTest::keyClick(report->edt1, Qt::Key_Escape);
    report->num1->setFocus();
    QTest::keyClick(report->num1, Qt::Key_Escape);
    EXPECT_TRUE(report->isVisible());
}

// The new binding replaces the closing handler, so the window must stay open. The sender is
// expected to be B_Sair although a key started the action, which shows that Escape goes through
// the button and does not close the window directly.
TEST(EscapeKey, RunsWhateverSairIsBoundTo) {
    auto single = shown(new SingleWindow);
    int clicks = 0;
    framework::bindClick(single->B_Sair(), [&](QObject* sender) {
        EXPECT_EQ(sender, single->B_Sair());
        ++clicks;
    });
    QTest::keyClick(single->edt1, Qt::Key_Escape);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(single->isVisible());
}

// --- click guard ----------------------------------------------------------------------------

TEST(ClickGuard, SavesTheBoundHandlersAndTakesTheFocusAway) {
    auto w = shown(new ReportWindow);
    EXPECT_TRUE(w->EventoVisualizaFilho());
    EXPECT_TRUE(w->EventoImprimeFilho());
    EXPECT_FALSE(w->BotaoClicado());

    w->edt1->setFocus();
    w->B_Visualiza()->click();
    ASSERT_EQ(w->visualiza.size(), 1u);
    EXPECT_EQ(w->visualiza[0], w->B_Visualiza());
    // The flag is false both before and after the click, so only the value captured inside the
    // handler can show that it was set. The focus is captured there for the same reason.
    EXPECT_TRUE(w->botaoDuringClick);
    EXPECT_EQ(w->focusDuringClick, nullptr);
    EXPECT_FALSE(w->BotaoClicado());

    w->B_Imprime()->click();
    ASSERT_EQ(w->imprime.size(), 1u);
    EXPECT_EQ(w->imprime[0], w->B_Imprime());
}

// A handler shared by both buttons can only tell them apart by the sender, so it must be the
// button clicked. The rebinding also means that B_ImprimeClick does not run, hence the empty
// imprime.
TEST(ClickGuard, ImprimeBoundToTheVisualizaHandlerArrivesWithItsOwnSender) {
    auto w = shown(new ReportWindow(true));
    w->B_Imprime()->click();
    ASSERT_EQ(w->visualiza.size(), 1u);
    EXPECT_EQ(w->visualiza[0], w->B_Imprime());
    EXPECT_TRUE(w->imprime.empty());
}

// Both buttons are bound to the view handler, so a nested click that got through on either one
// would add to visualiza. The outer click leaves one entry and the two nested ones none; the later
// click brings the count to 2.
TEST(ClickGuard, ASecondClickWhileOneRunsIsDroppedSilently) {
    ErrorHook hook;
    auto w = shown(new ReportWindow(true));
    int nested = 0;
    w->onVisualiza = [&] {
        // The counter lets only the first run click again. Without it, a guard that failed to hold
        // would recurse without end instead of failing the test.
        if (nested++ == 0) {
            w->B_Visualiza()->click();
            w->B_Imprime()->click();
        }
    };
    w->B_Visualiza()->click();
    EXPECT_EQ(w->visualiza.size(), 1u);
    EXPECT_TRUE(hook.messages.isEmpty());
    EXPECT_FALSE(w->BotaoClicado());

    w->B_Visualiza()->click(); // the guard is free again
    EXPECT_EQ(w->visualiza.size(), 2u);
}

// The first run throws an ordinary error, whose text must arrive in the hook; the second aborts
// silently and leaves the message count at 1. Both runs are in visualiza, because the window
// records a run before calling the callback. The flag must be down after each, or the second click
// would be dropped.
TEST(ClickGuard, AnErrorResetsTheFlagAndReachesTheErrorHandling) {
    ErrorHook hook;
    auto w = shown(new ReportWindow);
    w->onVisualiza = [] { throw std::runtime_error("falha ao gerar"); };
    w->B_Visualiza()->click();
    EXPECT_FALSE(w->BotaoClicado());
    EXPECT_EQ(hook.messages, QStringList{QStringLiteral("falha ao gerar")});

    w->onVisualiza = [] { forms::abortSilently(); };
    w->B_Visualiza()->click();
    EXPECT_FALSE(w->BotaoClicado());
    EXPECT_EQ(hook.messages.size(), 1); // a silent abort shows nothing
    EXPECT_EQ(w->visualiza.size(), 2u);
}

// Taking the focus away runs the field's exit code before the report handler records anything.
// When that code throws, the click ends there: one exit, one message, no entry in visualiza. Once
// the field is valid the same click goes through, with exits at 2 and one entry.
TEST(ClickGuard, TheFocusedFieldsExitValidationCanEndTheClick) {
    ErrorHook hook;
    auto w = shown(new ReportWindow);
    bool valid = false;
    int exits = 0;
    w->num1->setOnExit([&] {
        ++exits;
        if (!valid)
            throw std::runtime_error("Código inválido");
    });
    w->num1->setFocus();
    w->B_Visualiza()->click();
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(w->visualiza.empty());
    EXPECT_EQ(hook.messages, QStringList{QStringLiteral("Código inválido")});
    EXPECT_FALSE(w->BotaoClicado());

    valid = true;
    // The field is focused again so that the second click has an exit to run.
    w->num1->setFocus();
    w->B_Visualiza()->click();
    EXPECT_EQ(exits, 2);
    EXPECT_EQ(w->visualiza.size(), 1u);
}

// Activating another window and then clicking must together run the exit once: not skipped because
// the field's window is inactive, and not repeated for the two steps.
TEST(ClickGuard, ExitValidationRunsAlsoWhenTheWindowIsNotActive) {
    auto w = shown(new ReportWindow);
    int exits = 0;
    w->num1->setOnExit([&] { ++exits; });
    w->num1->setFocus();
    Window other;
    ASSERT_TRUE(other.showActive());
    w->B_Visualiza()->click();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(w->visualiza.size(), 1u);
}

// The limit is 10 and the text 50, so the field holds on to the focus and its exit code is not
// run. Unlike an exit that throws, this does not stop the click, so a report handler can run while
// a field holds a value outside its range.
TEST(ClickGuard, AFieldOutOfRangeKeepsTheFocusAndTheClickGoesOn) {
    auto w = shown(new ReportWindow);
    w->num1->setMaxValue(10);
    int exits = 0;
    w->num1->setOnExit([&] { ++exits; });
    w->num1->setFocus();
    w->num1->setText(QStringLiteral("50"));
    w->B_Visualiza()->click();
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(w->num1->hasFocus());
    EXPECT_EQ(w->visualiza.size(), 1u);
}

// Closing only hides the window here, as the unique_ptr still owns it; it is shown again for the
// second half without repeating runCreate. ToolButton6Click is called directly with a null sender,
// so it has to work without one.
TEST(ReportWindowActions, SairAndToolButton6Close) {
    auto w = shown(new ReportWindow);
    w->B_Sair()->click();
    EXPECT_FALSE(w->isVisible());
    ASSERT_TRUE(showActive(w.get()));
    w->ToolButton6Click(nullptr);
    EXPECT_FALSE(w->isVisible());
}

TEST(ReportWindowActions, ConfiguraRunsThePrintDialogWithAPageRange) {
    forms::ScriptedDialogs dialogs;
    dialogs.printAnswers = {false};
    // The scripted service is declared after dialogs and so is destroyed first, which keeps the
    // pointer it was given valid throughout its life.
    forms::ScopedDialogService scripted(&dialogs);
    auto w = shown(new ReportWindow);
    w->B_ConfiguraClick(nullptr);
    ASSERT_EQ(dialogs.entries.size(), 1u);
    EXPECT_EQ(dialogs.entries[0].kind, forms::ScriptedDialogs::Kind::PrintDialog);
    // The scripted answer false is logged as mrCancel. Cancelling the print setup must leave the
    // report window open.
    EXPECT_EQ(dialogs.entries[0].answer, forms::mrCancel);
    EXPECT_TRUE(w->PrintDialog1()->allowPageRange());
    EXPECT_TRUE(w->isVisible());
}

// The exit code runs once on the click, and no widget has the focus afterwards. The report tests
// look at the focus during the handler; here it is read after the click has returned, so it must
// not come back to the field.
TEST(ConsultWindowActions, LocalizaTakesTheFocusAwayRunningTheExit) {
    auto w = shown(new ConsultWindow);
    int exits = 0;
    w->num1->setOnExit([&] { ++exits; });
    w->num1->setFocus();
    w->B_Localiza()->click();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

} // namespace
