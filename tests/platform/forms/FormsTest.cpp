/*
 * Exercises the forms library: error routing, window life cycle, dialogs, translation, module
 * start and stop, and the wait cursor. Most window and error tests share a fixture that swaps in
 * scripted dialogs and can record what reaches the exception hook, so an error can be traced to
 * the hook, to a message box or to neither. Modal tests queue their action on a zero timer first,
 * because the modal call blocks until something inside its event loop ends it. The Application
 * object is shared by the whole process, so tests that change its hook must put it back, and main
 * destroys it after the last test.
 */
#include "platform/forms/Abort.h"
#include "platform/forms/Application.h"
#include "platform/forms/ComponentSuite.h"
#include "platform/forms/CursorGuard.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Error.h"
#include "platform/forms/Form.h"
#include "platform/forms/Guard.h"
#include "platform/forms/LanguageDispatcher.h"
#include "platform/forms/ScriptedDialogs.h"
#include "platform/forms/Translator.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pendrec::forms;

namespace {

// Routes errors through a scripted dialog service and a recording hook.
class Routing : public ::testing::Test {
protected:
    // The hook lives in the shared Application object, so it is cleared on both sides of a test.
    // Clearing it in TearDown also matters for lifetime: the recording hook captures this, and the
    // fixture is destroyed right afterwards.
    void SetUp() override { Application::instance().clearExceptionHook(); }
    void TearDown() override { Application::instance().clearExceptionHook(); }
    void installRecordingHook() {
        Application::instance().setExceptionHook(
            [this](const std::exception& e) { hooked << QString::fromUtf8(e.what()); });
    }

    ScriptedDialogs dialogs;
    // Declared after dialogs on purpose: members are destroyed in reverse order, so the scope ends
    // while the service it points to still exists.
    ScopedDialogService scope{&dialogs};
    QStringList hooked;
};

// Relies on main creating no QApplication, so that the first call to instance() has to supply one.
// The owner window must be the same hidden top-level widget on each call.
TEST(ApplicationObject, CreatesAQApplicationWhenTheProcessHasNone) {
    Application& app = Application::instance();
    EXPECT_TRUE(app.ownsQApplication());
    EXPECT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    QWidget* owner = app.ownerWindow();
    EXPECT_EQ(app.ownerWindow(), owner);
    EXPECT_TRUE(owner->isWindow());
    EXPECT_FALSE(owner->isVisible());
}

// Tries an abort with a hook installed and again without one, since those are separate routes: the
// first must leave the hook's list empty, the second must open no message box. runGuarded reports
// the interruption by returning false.
TEST_F(Routing, SilentAbortIsDropped) {
    installRecordingHook();
    EXPECT_FALSE(runGuarded([] { abortSilently(); }));
    EXPECT_TRUE(hooked.isEmpty());
    Application::instance().clearExceptionHook();
    runGuarded([] { throw Abort(); });
    EXPECT_TRUE(dialogs.entries.empty());
}

TEST_F(Routing, HookGetsEveryOtherError) {
    installRecordingHook();
    runGuarded([] { throw std::runtime_error("ORA-00942: table or view does not exist"); });
    runGuarded([] { throw Error(QStringLiteral("Tipo de dado inválido!")); });
    // An int carries no what(), so the guard has to replace it with a std::exception reading
    // "Unknown error" before the hook can receive it.
    runGuarded([] { throw 42; });
    EXPECT_EQ(hooked, (QStringList{QStringLiteral("ORA-00942: table or view does not exist"),
                                   QStringLiteral("Tipo de dado inválido!"),
                                   QStringLiteral("Unknown error")}));
    EXPECT_TRUE(dialogs.entries.empty());
}

// Pins the punctuation rule of the fallback box. A text ending in a full stop, an exclamation mark
// or a closing parenthesis stays as it is, while "Falhou" becomes "Falhou." and a question mark
// does not count as an ending, so "Continua?" becomes "Continua?.".
TEST_F(Routing, WithoutHookTheStandardMessageBoxShowsIt) {
    runGuarded([] { throw std::runtime_error("Falhou"); });
    runGuarded([] { throw std::runtime_error("Já tem ponto."); });
    runGuarded([] { throw Error(QStringLiteral("Tipo de dado inválido!")); });
    runGuarded([] { throw std::runtime_error("Falhou (ORA-01017)"); });
    runGuarded([] { throw std::runtime_error("Continua?"); });
    // Installing and then clearing a hook must bring the message box back; the sixth entry and the
    // empty hooked list show that it does.
    installRecordingHook();
    Application::instance().clearExceptionHook();
    runGuarded([] { throw std::runtime_error("Depois"); });
    ASSERT_EQ(dialogs.entries.size(), 6u);
    EXPECT_EQ(
        dialogs.messages(),
        (QStringList{QStringLiteral("Falhou."), QStringLiteral("Já tem ponto."),
                     QStringLiteral("Tipo de dado inválido!"), QStringLiteral("Falhou (ORA-01017)"),
                     QStringLiteral("Continua?."), QStringLiteral("Depois.")}));
    EXPECT_EQ(dialogs.entries[0].kind, ScriptedDialogs::Kind::MessageBox);
    EXPECT_EQ(dialogs.entries[0].title, QStringLiteral("PENDREC_V2_LIB"));
    EXPECT_EQ(dialogs.entries[0].flags, MB_OK | MB_ICONERROR);
    EXPECT_TRUE(hooked.isEmpty());
}

// When the hook itself throws, the user sees the original error and not the hook's "lookup
// failed". The single call shows that the second exception is not sent back into the hook, which
// would recurse.
TEST_F(Routing, AFailingHookIsNotReenteredAndTheErrorIsStillShown) {
    int calls = 0;
    Application::instance().setExceptionHook([&](const std::exception&) {
        ++calls;
        throw std::runtime_error("lookup failed");
    });
    runGuarded([] { throw std::runtime_error("original"); });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("original.")});
}

// An error guarded inside a running hook goes to the message box instead of the hook. The outer
// error adds no box of its own, because the hook that received it returned normally.
TEST_F(Routing, ErrorsInsideTheHookDoNotReachItAgain) {
    int calls = 0;
    Application::instance().setExceptionHook([&](const std::exception&) {
        ++calls;
        runGuarded([] { throw std::runtime_error("nested"); });
    });
    runGuarded([] { throw std::runtime_error("outer"); });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("nested.")});
}

TEST_F(Routing, GuardedSlotsKeepExceptionsOutOfTheEventLoop) {
    installRecordingHook();
    QPushButton button;
    // Starts as true because a plain push button emits clicked(false); ending up false proves that
    // the wrapper passed the argument on.
    bool seen = true;
    QObject::connect(&button, &QPushButton::clicked, &button, guarded([&](bool checked) {
        seen = checked;
        throw std::runtime_error("from a click");
    }));
    // The wrapper also accepts a callable without parameters on a signal that has one. Both slots
    // run on the same click, so the exception in the first must not stop the second.
    QObject::connect(&button, &QPushButton::clicked, &button,
                     guarded([] { throw std::runtime_error("no arguments"); }));
    button.click();
    EXPECT_FALSE(seen);
    // The timer fires only once an event loop runs, which the short wait provides. An exception
    // escaping there would pass through Qt's event dispatch, which does not support it.
    QTimer::singleShot(0, &button, guarded([] { throw std::runtime_error("from a timer"); }));
    QTest::qWait(20);
    EXPECT_EQ(hooked, (QStringList{QStringLiteral("from a click"), QStringLiteral("no arguments"),
                                   QStringLiteral("from a timer")}));
}

// A window that records its handlers.
class Recorder : public Form {
public:
    explicit Recorder(QWidget* owner = nullptr) : Form(owner) {
        setObjectName(QStringLiteral("F_Recorder"));
        first = new QLineEdit(this);
        first->setObjectName(QStringLiteral("first"));
        second = new QLineEdit(this);
        second->setObjectName(QStringLiteral("second"));
        second->move(0, 40);
        // Set as the last step of the constructor, so FormCreate can tell whether the controls
        // already existed and logs "create-too-early" if they did not.
        layoutBuilt = true;
    }
    QStringList log;
    bool layoutBuilt = false;
    bool refuseClose = false;
    bool throwOnShow = false;
    QLineEdit* first;
    QLineEdit* second;
    // Static because the names are read after the windows are gone. It outlives each test, so a
    // test that checks it clears it first.
    static inline QStringList destroyed;

protected:
    void FormCreate() override {
        Form::FormCreate();
        log << (layoutBuilt ? QStringLiteral("create") : QStringLiteral("create-too-early"));
    }
    void FormShow() override {
        Form::FormShow();
        log << QStringLiteral("show");
        // The log entry and the base handler come before the throw, so the failure strikes a
        // window that is already being shown.
        if (throwOnShow)
            throw std::runtime_error("show failed");
    }
    void FormKeyPress(QChar& key) override {
        Form::FormKeyPress(key);
        if (key == QChar(13)) {
            // The key arrives by reference, and a null character tells the caller that it was
            // consumed. Without this the focused line edit would still see Enter and emit
            // returnPressed.
            key = QChar();
            selectNext();
        }
    }
    void FormCloseQuery(bool& canClose) override { canClose = !refuseClose; }
    // Being virtual, this override is reached only while the object is still a Recorder, so the
    // call has to come before its destructor has finished.
    void FormDestroy() override { destroyed << objectName(); }
};

// The explicit runCreate() must do nothing, as Form::create has already run the handler, while
// FormShow runs for each showing. A window built with plain new gets its FormCreate by the time it
// is first shown, ahead of FormShow.
TEST_F(Routing, CreateRunsFormCreateOnceAfterTheLayout) {
    std::unique_ptr<Recorder> w(Form::create<Recorder>());
    w->runCreate();
    w->show();
    w->hide();
    w->show();
    EXPECT_EQ(w->log, (QStringList{QStringLiteral("create"), QStringLiteral("show"),
                                   QStringLiteral("show")}));
    std::unique_ptr<Recorder> plain(new Recorder());
    plain->show();
    EXPECT_EQ(plain->log, (QStringList{QStringLiteral("create"), QStringLiteral("show")}));
}

// One window is shown modally several times, so a result must not leak into the next run: after
// mrOk, reject() still has to give mrCancel.
TEST_F(Routing, ModalResults) {
    std::unique_ptr<Recorder> w(Form::create<Recorder>());
    QTimer::singleShot(0, w.get(), [&] { w->close(); });
    EXPECT_EQ(w->showModal(), mrCancel);
    QTimer::singleShot(0, w.get(), [&] { w->setModalResult(mrOk); });
    EXPECT_EQ(w->showModal(), mrOk);
    EXPECT_EQ(w->modalResult(), mrOk);
    QTimer::singleShot(0, w.get(), [&] { w->reject(); });
    EXPECT_EQ(w->showModal(), mrCancel);

    // A refused close keeps the window up until it is allowed.
    w->refuseClose = true;
    // If the refused close ended the modal loop anyway, showModal would return mrCancel instead of
    // the mrYes set afterwards.
    QTimer::singleShot(0, w.get(), [&] {
        w->close();
        EXPECT_TRUE(w->isVisible());
        w->refuseClose = false;
        w->setModalResult(mrYes);
    });
    EXPECT_EQ(w->showModal(), mrYes);
}

TEST_F(Routing, EscapeDoesNotCloseAWindow) {
    std::unique_ptr<Recorder> w(Form::create<Recorder>());
    w->show();
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(Routing, KeyPreviewSeesKeysBeforeTheFocusedControl) {
    std::unique_ptr<Recorder> w(Form::create<Recorder>());
    w->setKeyPreview(true);
    w->show();
    // Keyboard focus is only reported for the active window, so the test waits for activation
    // before it relies on focusWidget().
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->first->setFocus();
    // FormKeyPress leaves other keys untouched, so the letters must still arrive in the edit
    // although the form sees them first.
    QTest::keyClicks(w->first, QStringLiteral("ab"));
    QSignalSpy returns(w->first, &QLineEdit::returnPressed);
    QTest::keyClick(w->first, Qt::Key_Return);
    EXPECT_EQ(w->first->text(), QStringLiteral("ab"));
    EXPECT_EQ(returns.count(), 0) << "the Enter key was consumed";
    EXPECT_EQ(QApplication::focusWidget(), w->second);

    // With the preview off the same Enter reaches the edit: the spy, which has counted nothing so
    // far, goes to 1 and the focus stays put.
    w->setKeyPreview(false);
    w->first->setFocus();
    QTest::keyClick(w->first, Qt::Key_Return);
    EXPECT_EQ(returns.count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), w->first);
}

TEST_F(Routing, FailingHandlerReachesTheHookAndTheWindowStays) {
    installRecordingHook();
    std::unique_ptr<Recorder> w(Form::create<Recorder>());
    w->throwOnShow = true;
    w->show();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(hooked, QStringList{QStringLiteral("show failed")});
}

TEST_F(Routing, ReleaseAndFreeRunFormDestroy) {
    Recorder::destroyed.clear();
    auto* released = Form::create<Recorder>();
    // Distinct names let the shared list show which of the two ways of destruction ran the
    // handler, and in what order.
    released->setObjectName(QStringLiteral("released"));
    QPointer<Recorder> guard(released);
    released->release();
    EXPECT_FALSE(guard.isNull()) << "released once pending events are handled";
    // No event loop is running here, so the deferred deletion is delivered by hand. Form::free
    // below needs no such step: its entry is expected immediately, and the pointer must not be
    // used afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    auto* freed = Form::create<Recorder>();
    freed->setObjectName(QStringLiteral("freed"));
    Form::free(freed);
    EXPECT_EQ(Recorder::destroyed,
              (QStringList{QStringLiteral("released"), QStringLiteral("freed")}));
}

TEST(DialogsSeam, ScriptedServiceRecordsAndAnswers) {
    ScriptedDialogs dialogs;
    // Only the first dialog has a scripted answer. Once the list is used up the service answers
    // mrOk, even for the Yes/No box below, which has no OK button.
    dialogs.answers = {mrNo};
    {
        ScopedDialogService scope(&dialogs);
        EXPECT_EQ(&Dialogs::current(), &dialogs);
        EXPECT_EQ(messageDlg(QStringLiteral("Sobrescrever?"), MsgDlgType::Warning, mbYes | mbNo),
                  mrNo);
        showWarning(QStringLiteral("ATENÇÃO: Não há dados a serem impressos."));
        EXPECT_EQ(messageBox(QStringLiteral("Exportação concluída!"),
                             QStringLiteral(".:: Processo Concluído ::."),
                             MB_YESNO | MB_ICONQUESTION),
                  mrOk);
    }
    // Leaving the block reinstates the previous service, while the entries stay readable because
    // dialogs itself lives on.
    EXPECT_NE(&Dialogs::current(), &dialogs);
    ASSERT_EQ(dialogs.entries.size(), 3u);
    EXPECT_EQ(dialogs.entries[0].buttons, mbYes | mbNo);
    EXPECT_EQ(dialogs.entries[1].text, QStringLiteral("ATENÇÃO: Não há dados a serem impressos."));
    EXPECT_EQ(dialogs.entries[1].type, MsgDlgType::Warning);
    EXPECT_EQ(dialogs.entries[1].buttons, MsgDlgButtons(mbOK));
    EXPECT_EQ(dialogs.entries[1].answer, mrOk);
    EXPECT_EQ(dialogs.entries[2].title, QStringLiteral(".:: Processo Concluído ::."));
}

TEST(DialogsSeam, SaveDialogAddsTheDefaultExtensionToATypedName) {
    ScriptedDialogs dialogs;
    ScopedDialogService scope(&dialogs);
    // Each call takes the next path. "/tmp/relatorio" has no extension and gains ".xlsx";
    // "/tmp/a.pdf" keeps its own although the default differs; the third call finds nothing left
    // and counts as cancelled.
    dialogs.savePaths = {QStringLiteral("/tmp/relatorio"), QStringLiteral("/tmp/a.pdf")};
    SaveDialogRequest request;
    request.defaultExt = QStringLiteral("xlsx");
    ASSERT_TRUE(saveDialog(request));
    EXPECT_EQ(request.fileName, QStringLiteral("/tmp/relatorio.xlsx"));
    ASSERT_TRUE(saveDialog(request));
    EXPECT_EQ(request.fileName, QStringLiteral("/tmp/a.pdf"));
    EXPECT_FALSE(saveDialog(request)) << "nothing scripted: cancelled";
}

// The standard message boxes and the print dialog speak the windows' language: their titles
// and buttons, read from the real dialogs as they show.
TEST(DialogsSeam, StandardDialogsSpeakTheWindowsLanguage) {
    Application::instance();
    auto& d = LanguageDispatcher::main();
    const int before = d.activeLanguage();
    // The main dispatcher is shared by the process, so its language is put back however the test
    // ends, including an early return from an assertion.
    const auto restore = qScopeGuard([&] { d.setActiveLanguage(before); });
    struct Case {
        int language;
        const char* title;
        QStringList buttons;
        const char* print;
    };
    const Case cases[] = {
        {1, "Aviso", {"&Sim", "&Não", "Cancelar"}, "Imprimir"},
        {2, "Advertencia", {"&Sí", "&No", "Cancelar"}, "Imprimir"},
        {3, "Warning", {"&Yes", "&No", "Cancel"}, "Print"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        d.setActiveLanguage(c.language);
        QString title;
        QStringList buttons;
        // Queued before the box opens and run by its modal loop. The captured locals stay valid
        // because messageDlg does not return until the click closes the box.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            box->buttons().constLast()->click();
        });
        messageDlg(QStringLiteral("Continua?"), MsgDlgType::Warning, mbYes | mbNo | mbCancel);
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        // Button order depends on the platform style, so both lists are sorted and only their
        // contents are compared. For the same reason it does not matter which button is clicked to
        // close the box.
        buttons.sort();
        QStringList expected;
        for (const QString& b : c.buttons)
            expected << b;
        expected.sort();
        EXPECT_EQ(buttons, expected);

        QString printTitle;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            printTitle = dialog->windowTitle();
            // Rejecting the dialog ends its modal loop and makes printDialog return false, so
            // nothing is printed.
            static_cast<QDialog*>(dialog)->reject();
        });
        QPrinter printer;
        PrintDialogRequest request;
        EXPECT_FALSE(Dialogs::current().printDialog(&printer, request, nullptr));
        EXPECT_EQ(printTitle, QString::fromUtf8(c.print));
    }
}

TEST(Language, DispatcherAndTranslator) {
    Application::instance();
    // A dispatcher of its own keeps the language changes away from the shared one, so nothing has
    // to be restored.
    LanguageDispatcher dispatcher;
    QSignalSpy changes(&dispatcher, &LanguageDispatcher::languageChanged);
    QWidget window;
    auto* exit = new QPushButton(QStringLiteral("&Sair"), &window);
    exit->setObjectName(QStringLiteral("B_Sair"));
    Translator translator(&window, &dispatcher);
    // An empty component name addresses the window itself. The texts are listed in language order,
    // so language 2 picks "Reporte". "caption" sets the title or button text and "hint" the
    // tooltip.
    translator.add(
        QString(), QStringLiteral("caption"),
        {QStringLiteral("Relatorio"), QStringLiteral("Reporte"), QStringLiteral("Report")});
    translator.add(QStringLiteral("B_Sair"), QStringLiteral("caption"),
                   {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")});
    translator.add(QStringLiteral("B_Sair"), QStringLiteral("hint"),
                   {QStringLiteral("Fechar a janela"), QStringLiteral("Cierre la ventana"),
                    QStringLiteral("Close the window")});

    dispatcher.setActiveLanguage(2);
    // Selecting the language already active must not emit the signal again, hence a count of 1.
    dispatcher.setActiveLanguage(2);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Reporte"));
    EXPECT_EQ(exit->text(), QStringLiteral("&Salir"));
    EXPECT_EQ(exit->toolTip(), QStringLiteral("Cierre la ventana"));

    dispatcher.setActiveLanguage(3);
    EXPECT_EQ(exit->text(), QStringLiteral("E&xit"));
    dispatcher.setActiveLanguage(7); // not a language: Portuguese
    EXPECT_EQ(dispatcher.activeLanguage(), 1);
    EXPECT_EQ(exit->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(dispatcher.languages(),
              (QStringList{QStringLiteral("Portuguese"), QStringLiteral("Spanish"),
                           QStringLiteral("English")}));
}

TEST(ComponentSuiteSteps, StartOnceAndShutDownInReverse) {
    QStringList steps;
    ComponentSuite::registerModule(
        QStringLiteral("first"), [&] { steps << QStringLiteral("start first"); },
        [&] { steps << QStringLiteral("stop first"); });
    ComponentSuite::registerModule(
        QStringLiteral("second"), [&] { steps << QStringLiteral("start second"); },
        [&] { steps << QStringLiteral("stop second"); });
    // A name that is already registered is ignored: "dup" never shows up in the steps, and the
    // first registration keeps both of its callbacks.
    ComponentSuite::registerModule(
        QStringLiteral("first"), [&] { steps << QStringLiteral("dup"); }, nullptr);
    ComponentSuite::runDeferredShutdown(); // not started: nothing
    ComponentSuite::runDeferredStartup();
    ComponentSuite::runDeferredStartup();
    EXPECT_TRUE(ComponentSuite::started());
    ComponentSuite::runDeferredShutdown();
    EXPECT_FALSE(ComponentSuite::started());
    EXPECT_EQ(steps, (QStringList{QStringLiteral("start first"), QStringLiteral("start second"),
                                  QStringLiteral("stop second"), QStringLiteral("stop first")}));
}

TEST(Cursor, HourglassRestoredAlsoOnFailure) {
    Application::instance();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    try {
        // The guard's destructor runs while the exception unwinds the block, so the override
        // cursor is gone again by the check after the handler.
        CursorGuard wait;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        throw std::runtime_error("query failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // No QApplication here: the library's application object creates the one it needs.
    const int result = RUN_ALL_TESTS();
    // Destroyed explicitly, after the tests have finished with their widgets and before static
    // destruction, because this object owns the QApplication. The result is stored first so that
    // the exit code still reflects the tests.
    Application::destroyInstance();
    return result;
}
