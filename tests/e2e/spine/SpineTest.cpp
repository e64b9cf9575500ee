// Drives the built plug-in through its three exports, as a host program does: dlopen, a real
// connection to a generated demo database, DBSync, report windows, LibExit, dlclose. The test
// shares the process and Qt with the library, so it observes the library's windows and data
// module through Qt (top-level widgets and object names).

#include "../../data/DemoDatabase.h"
#include "tools/host/Plugin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <set>
#include <sqlite3.h>

namespace {

// Hidden windows count too, since Qt lists every top-level widget whether or not it is visible.
// The first match wins, so with several report windows open this finds just one of them; null
// means no such window exists.
QWidget* topLevel(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

// The library parents its data module to its own application window, so the lookup goes through
// that window. The result is null while the window or the module does not exist.
QObject* dataModule() {
    QWidget* owner = topLevel(QStringLiteral("ApplicationWindow"));
    return owner ? owner->findChild<QObject*>(QStringLiteral("DataModule_Library")) : nullptr;
}

// Watches the screen while an export runs: answers message boxes with OK (keeping their
// texts) and closes report windows once they are up (counting them).
class Screen : public QObject {
public:
    // A modal export blocks inside a nested event loop, and timers still fire there, so polling
    // every 20 ms can answer it. After a non-modal call nothing is polled until the test runs the
    // event loop itself.
    Screen() {
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(20);
    }
    QStringList messages;
    int reportWindowsShown = 0;
    int reportWindowsFreed = 0;
    // Set to false to leave the windows open for inspection; they are still counted as shown.
    bool closeReportWindows = true;

private:
    void poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // A closed non-modal report stays in the top-level list as a hidden widget, so hidden
            // windows are skipped.
            if (!w->isVisible())
                continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                // The text is kept before the click, because the click ends the box. That also
                // stops the next poll from recording the same box again.
                messages << box->text();
                box->buttons().constFirst()->click();
            } else if (w->objectName() == QLatin1String("F_RPendenteReceberV2") &&
                       !seen_.contains(w)) {
                // Remembered before it is closed, so a window still visible at the next poll, as
                // when closeReportWindows is false, is not counted twice.
                seen_ << w;
                ++reportWindowsShown;
                // Passing this as the context ties the connection to the Screen: a window
                // destroyed after the Screen has gone, for instance during TearDown, no longer
                // reaches the counter.
                connect(w, &QObject::destroyed, this, [this] { ++reportWindowsFreed; });
                if (closeReportWindows)
                    w->close();
            }
        }
    }
    QTimer timer_;
    QList<QPointer<QWidget>> seenGuards_;
    QList<QWidget*> seen_;
};

// Gives each test a freshly loaded library and a demo connection. Tests call sync() themselves, so
// a test can also exercise the library before any DBSync. The database is declared before the
// plug-in and therefore destroyed after it, which keeps the handle passed by sync() alive for as
// long as the library may use it.
class Spine : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears session rows and any clock shift first, so a test does not start with what
        // another one set, such as the offsets of the ServerClock cases.
        db.exec("DELETE FROM \"KOVRA.KOVRA_SESSION\"");
        db.exec("SELECT \"SYS.SET_CLOCK_OFFSET\"(0)");
        plugin.load(QStringLiteral(PENDREC_PLUGIN));
    }
    void TearDown() override {
        // LibExit has to come before unloading. A test that calls it itself sets exited, so that
        // it does not run a second time here.
        if (!exited)
            plugin.libExit();
        plugin.unload();
        // F_PesquisaGlobal5Report is the window to check because it survives LibExit; it must go
        // when the library is unloaded.
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_NE(w->objectName(), QStringLiteral("F_PesquisaGlobal5Report"))
                << "unloading frees what the library owns";
    }
    // The order goes into N_VALUE, which decides the sequence in which DBSync lists the rows, not
    // the order of insertion.
    void sessionRow(const QString& name, const QString& value, double order) {
        db.exec("INSERT INTO \"KOVRA.KOVRA_SESSION\" (NAME, C_VALUE, N_VALUE) VALUES (?, ?, ?)",
                {name, value, order});
    }
    void sync() { plugin.dbSync(nullptr, db.handle(), nullptr); }
    // Neither this nor language() checks for a missing data module, so an export must have created
    // it before they are used.
    QStringList params() { return dataModule()->property("connectionParams").toStringList(); }
    int language() { return dataModule()->property("activeLanguage").toInt(); }

    DemoDatabase db;
    Plugin plugin;
    bool exited = false;
};

TEST(SpineBinary, ExportsExactlyThreeFunctions) {
    // Reads the dynamic symbol table of the built library, so a helper function that becomes
    // visible by accident fails the test just as a missing export does.
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                    QStringLiteral(PENDREC_PLUGIN)});
    ASSERT_TRUE(nm.waitForFinished(10000));
    std::set<QString> functions, others;
    for (const QString& line : QString::fromLocal8Bit(nm.readAllStandardOutput()).split('\n')) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A defined symbol has an address, a type letter and a name. Blank or shorter lines carry
        // no such triple, and indexing them would run past the end.
        if (parts.size() < 3)
            continue;
        // T is a global symbol in the code section, W a weak one and i an indirect function. Other
        // types go to the second set, so stray exported data is caught too.
        if (parts[1] == QLatin1String("T") || parts[1] == QLatin1String("W") ||
            parts[1] == QLatin1String("i"))
            functions.insert(parts[2]);
        else
            others.insert(parts[2]);
    }
    EXPECT_EQ(functions, (std::set<QString>{QStringLiteral("DBSync"),
                                            QStringLiteral("Ex_F_RPendenteReceberV2"),
                                            QStringLiteral("LibExit")}));
    // Only the linker's own section markers besides them.
    for (const QString& s : others)
        EXPECT_TRUE(s == QLatin1String("__bss_start") || s == QLatin1String("_edata") ||
                    s == QLatin1String("_end"))
            << qPrintable(s);
}

TEST_F(Spine, DBSyncReadsAndConsumesTheSessionRows) {
    // Inserted with order 2, 1, 3 to prove the sorting: LANGUAGE, with order 1, must come out
    // first although it was added second.
    sessionRow(QStringLiteral("*BDE*DEFAULT COMPANY"), QStringLiteral("12"), 2);
    sessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1);
    // The marker is removed wherever it occurs, not just at the start, so this name becomes XY.
    sessionRow(QStringLiteral("*BDE*X*BDE*Y"), QStringLiteral("v"), 3);
    sync();
    ASSERT_NE(dataModule(), nullptr);
    EXPECT_EQ(params(),
              (QStringList{QStringLiteral("LANGUAGE=3"), QStringLiteral("DEFAULT COMPANY=12"),
                           QStringLiteral("XY=v")}));
    EXPECT_TRUE(dataModule()->property("attached").toBool());
    EXPECT_EQ(language(), 3);
    // In GLOB a bare asterisk is a wildcard, so [*] is needed to match a literal one. A count of
    // zero shows that DBSync deleted the rows it read.
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM \"KOVRA.KOVRA_SESSION\" WHERE NAME GLOB '[*]BDE[*]*'")
                  .toInt(),
              0);

    // A second DBSync without new rows empties the list and falls back to Portuguese.
    sync();
    EXPECT_TRUE(params().isEmpty());
    EXPECT_EQ(language(), 1);
}

// The prefix match is case-sensitive: a row in lower case is neither turned into a parameter nor
// deleted.
TEST_F(Spine, LowerCasePrefixRowsAreKept) {
    sessionRow(QStringLiteral("*bde*LANGUAGE"), QStringLiteral("2"), 1);
    sync();
    EXPECT_TRUE(params().isEmpty());
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM \"KOVRA.KOVRA_SESSION\" WHERE NAME = '*bde*LANGUAGE'")
                  .toInt(),
              1);
}

TEST_F(Spine, LanguageFromTheSessionRows) {
    // The null entry stands for no row at all, as opposed to an empty value. Text that is not a
    // number, an empty value and a missing row all give language 1.
    const std::vector<std::pair<const char*, int>> cases{
        {"2", 2}, {"3", 3}, {"abc", 1}, {"", 1}, {nullptr, 1}};
    // All rounds share one loaded library. DBSync consumes the row, so a round sees just its own
    // value, and \"abc\" after \"3\" must give 1 rather than keep the 3.
    for (const auto& [value, expected] : cases) {
        if (value)
            sessionRow(QStringLiteral("*BDE*LANGUAGE"), QString::fromLatin1(value), 1);
        sync();
        EXPECT_EQ(language(), expected) << (value ? value : "(no row)");
    }
}

TEST_F(Spine, LanguageSwitchesOpenAndLaterReportWindows) {
    sync();
    Screen screen;
    screen.closeReportWindows = false;
    // With 0 the call returns while the window is still open, which lets the test hold on to its
    // button.
    plugin.openReport(nullptr, 0);
    QWidget* first = topLevel(QStringLiteral("F_RPendenteReceberV2"));
    ASSERT_NE(first, nullptr);
    auto* exitButton = first->findChild<QAbstractButton*>(QStringLiteral("B_Sair"));
    ASSERT_NE(exitButton, nullptr);
    EXPECT_EQ(exitButton->text(), QStringLiteral("&Sair"));

    sessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 1);
    sync();
    // This is the same button object as before, so the open window was translated in place by
    // DBSync and not rebuilt.
    EXPECT_EQ(exitButton->text(), QStringLiteral("&Salir"));
    plugin.openReport(nullptr, 0);
    // Expects two: the first window, switched while open, and the second, created after the
    // switch. A window that missed the change would still show &Sair and leave the count at one.
    int spanish = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("F_RPendenteReceberV2"))
            if (auto* b = w->findChild<QAbstractButton*>(QStringLiteral("B_Sair"));
                b && b->text() == QLatin1String("&Salir"))
                ++spanish;
    EXPECT_EQ(spanish, 2);
    EXPECT_TRUE(screen.messages.isEmpty()) << qPrintable(screen.messages.join('\n'));
}

// The host's deployment settings for the shared demo database: its login and role password.
QProcessEnvironment hostEnvironment() {
    // Starts from the test's own environment so that the child keeps settings such as PATH; the
    // entries below replace inherited values of the same name.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KOVRA_DEMO_USER"), QString::fromLatin1(DemoDatabase::kUser));
    env.insert(QStringLiteral("KOVRA_DEMO_PASSWORD"), QString::fromLatin1(DemoDatabase::kPassword));
    env.insert(QStringLiteral("KOVRA_ROLE_PASSWORD"),
               QString::fromLatin1(DemoDatabase::kRolePassword));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// The demo host, headless: the report printed into a PDF, or a message and a failure status.
TEST(HostCommand, HeadlessPrintWritesThePdf) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("pendentes.pdf"));
    QProcess host;
    host.setProcessEnvironment(hostEnvironment());
    host.start(QStringLiteral(PENDREC_HOST),
               {QStringLiteral("--db"), DemoDatabase::path(), QStringLiteral("--plugin"),
                QStringLiteral(PENDREC_PLUGIN), QStringLiteral("--pdf"), pdf,
                QStringLiteral("--set"), QStringLiteral("rdgAgrupamento=2")});
    // The wait also fails if the program could not be started, so the exit code is read only after
    // a real run.
    ASSERT_TRUE(host.waitForFinished(60000));
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
    // Extracts the text of the finished PDF to standard output. Finding the grouping's caption
    // shows that the value given with --set reached the printed report, not merely that a file was
    // written.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString content = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(content.contains(QStringLiteral("Cliente e Data")))
        << qPrintable(content.left(400));
}

TEST(HostCommand, AMessageMakesTheRunFail) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("none.pdf"));
    QStringList args{QStringLiteral("--db"),     DemoDatabase::path(),
                     QStringLiteral("--plugin"), QStringLiteral(PENDREC_PLUGIN),
                     QStringLiteral("--pdf"),    pdf};
    // Unchecking these four origins leaves the report with none selected, which it refuses with a
    // message. Without a screen, that message must end up on standard error and in the exit code.
    for (const char* origin : {"chkOrigemAdiantamento", "chkOrigemConversao", "chkOrigemDiversos",
                               "chkOrigemFaturamento"})
        args << QStringLiteral("--uncheck") << QString::fromLatin1(origin);
    QProcess host;
    host.setProcessEnvironment(hostEnvironment());
    host.start(QStringLiteral(PENDREC_HOST), args);
    ASSERT_TRUE(host.waitForFinished(60000));
    EXPECT_NE(host.exitCode(), 0);
    EXPECT_TRUE(
        QString::fromLocal8Bit(host.readAllStandardError())
            .contains(QStringLiteral(
                "É necessário informar ao menos uma Origem de título, por vafor verifique.")));
    EXPECT_FALSE(QFile::exists(pdf));
}

// The demo password has no built-in value: unset or empty, the host names the setting and stops
// before it creates the demo database or prints anything.
TEST(HostCommand, WithoutTheDemoPasswordItStopsBeforeCreatingAnything) {
    for (const bool empty : {false, true}) {
        QTemporaryDir dir;
        // The directory new does not exist yet, so the host would have to create it first. Its
        // absence afterwards shows that the host stopped before touching the disk for the
        // database.
        const QString db = dir.filePath(QStringLiteral("new/demo.db"));
        const QString pdf = dir.filePath(QStringLiteral("none.pdf"));
        QProcessEnvironment env = hostEnvironment();
        // hostEnvironment() always sets the password, so it is removed for the unset round and put
        // back as an empty string for the other.
        env.remove(QStringLiteral("KOVRA_DEMO_PASSWORD"));
        if (empty)
            env.insert(QStringLiteral("KOVRA_DEMO_PASSWORD"), QString());
        QProcess host;
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(PENDREC_HOST),
                   {QStringLiteral("--db"), db, QStringLiteral("--titles"), QStringLiteral("20"),
                    QStringLiteral("--plugin"), QStringLiteral(PENDREC_PLUGIN),
                    QStringLiteral("--pdf"), pdf});
        ASSERT_TRUE(host.waitForFinished(60000));
        const QString error = QString::fromLocal8Bit(host.readAllStandardError());
        EXPECT_NE(host.exitCode(), 0) << (empty ? "empty" : "unset");
        EXPECT_TRUE(error.contains(QStringLiteral("KOVRA_DEMO_PASSWORD is not set")))
            << qPrintable(error);
        EXPECT_FALSE(QFile::exists(db)) << (empty ? "empty" : "unset");
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(db).absolutePath()));
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

// The password the host logs in with is the setting's: a wrong one fails the login.
TEST(HostCommand, LogsInWithTheDemoPasswordSetting) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("none.pdf"));
    QProcessEnvironment env = hostEnvironment();
    env.insert(QStringLiteral("KOVRA_DEMO_PASSWORD"), QStringLiteral("not-the-demo-password"));
    QProcess host;
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(PENDREC_HOST),
               {QStringLiteral("--db"), DemoDatabase::path(), QStringLiteral("--plugin"),
                QStringLiteral(PENDREC_PLUGIN), QStringLiteral("--pdf"), pdf});
    ASSERT_TRUE(host.waitForFinished(60000));
    EXPECT_NE(host.exitCode(), 0);
    const QString error = QString::fromLocal8Bit(host.readAllStandardError());
    // ORA-01017 is Oracle's error for an invalid user name or password, so the run failed at the
    // login and not at some other step. The rejected password must not appear in the error output.
    EXPECT_TRUE(error.contains(QStringLiteral("ORA-01017"))) << qPrintable(error);
    EXPECT_FALSE(error.contains(QStringLiteral("not-the-demo-password"))) << qPrintable(error);
    EXPECT_FALSE(QFile::exists(pdf));
}

struct ClockCase {
    const char* name;
    // Server clock shift in days, where 0.125 is three hours. For example, 0.125 + 60.0 / 86400 is
    // three hours and one minute ahead and must be refused, while -0.125 + 2.0 / 86400 is two
    // seconds short of three hours behind and is accepted.
    double offsetDays;
    // True when the report window is expected, false when the warning is expected in its place.
    bool shown;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << c.name;
}

// Spine already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ServerClock : public Spine, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ServerClock, ModalWindowOnlyWithinThreeHours) {
    const ClockCase& c = GetParam();
    sync();
    // Shifted after DBSync and just before the report opens, so the difference is one that the
    // opening call itself has to notice.
    db.exec("SELECT \"SYS.SET_CLOCK_OFFSET\"(?)", {c.offsetDays});
    Screen screen;
    plugin.openReport(nullptr, 1);
    // deleteLater takes effect when its event is delivered. Delivering these events now keeps a
    // window that merely waits for deletion from being found below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (c.shown) {
        EXPECT_EQ(screen.reportWindowsShown, 1);
        EXPECT_TRUE(screen.messages.isEmpty()) << qPrintable(screen.messages.join('\n'));
    } else {
        EXPECT_EQ(screen.reportWindowsShown, 0);
        EXPECT_EQ(screen.messages,
                  QStringList{QStringLiteral(
                      "Data/hora do servidor é muito diferente do computador local.")});
    }
    EXPECT_EQ(topLevel(QStringLiteral("F_RPendenteReceberV2")), nullptr)
        << "a modal window is freed before the call returns";
}

// The server clock has whole seconds and is read before the local one, so "exactly three
// hours ahead" is at most 0.125 day ahead; behind, a margin of two seconds covers the reads.
INSTANTIATE_TEST_SUITE_P(
    Offsets, ServerClock,
    ::testing::Values(ClockCase{"AheadExactly3h", 0.125, true},
                      ClockCase{"AheadJustOver3h", 0.125 + 60.0 / 86400, false},
                      ClockCase{"BehindWithin3h", -0.125 + 2.0 / 86400, true},
                      ClockCase{"BehindJustOver3h", -0.125 - 60.0 / 86400, false},
                      ClockCase{"DayAhead", 1.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Spine, NonModalWindowsStayWithoutClockCheck) {
    sync();
    // A full day ahead would make a modal call show the warning, so the empty message list below
    // proves that non-modal calls skip the check.
    db.exec("SELECT \"SYS.SET_CLOCK_OFFSET\"(1)");
    Screen screen; // closes each window once it is up: closing only hides it
    plugin.openReport(nullptr, 0);
    plugin.openReport(nullptr, 0);
    // The watcher polls on a timer; on a loaded machine it may need more than a few turns.
    for (int turn = 0; turn < 250 && screen.reportWindowsShown < 2; ++turn)
        QTest::qWait(20);
    // Flushes pending deletions first; otherwise a window already marked for deletion would
    // wrongly pass as kept.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(screen.messages.isEmpty());
    // The loop above gives up after 250 turns of 20 ms, about five seconds, so a window that does
    // not appear fails here instead of hanging the test.
    EXPECT_EQ(screen.reportWindowsShown, 2);
    EXPECT_EQ(screen.reportWindowsFreed, 0);
    int hidden = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("F_RPendenteReceberV2") && !w->isVisible())
            ++hidden;
    EXPECT_EQ(hidden, 2);
    plugin.libExit();
    exited = true;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(screen.reportWindowsFreed, 0) << "they outlive LibExit until unloading";
    // The Screen is still alive here and can count the two windows destroyed by unloading.
    // TearDown calls unload() once more afterwards, so Plugin has to accept a repeated call.
    plugin.unload();
    EXPECT_EQ(screen.reportWindowsFreed, 2);
}

TEST_F(Spine, TwoModalCallsCreateAndFreeTwoWindows) {
    sync();
    Screen screen;
    plugin.openReport(nullptr, 1);
    plugin.openReport(nullptr, 1);
    // The freed count below needs all deletions done, including those still queued when the second
    // call returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(screen.reportWindowsShown, 2);
    EXPECT_EQ(screen.reportWindowsFreed, 2);
    EXPECT_TRUE(screen.messages.isEmpty()) << qPrintable(screen.messages.join('\n'));
}

TEST_F(Spine, LibExitFreesFiveObjects) {
    sync();
    const QStringList freed{QStringLiteral("F_PesquisaGlobal"), QStringLiteral("F_PesquisaGlobal2"),
                            QStringLiteral("F_PesquisaGlobal5"), QStringLiteral("F_Erro")};
    // A QPointer becomes null when its object is destroyed, so the checks after LibExit do not
    // touch freed memory.
    std::vector<QPointer<QObject>> objects;
    for (const QString& name : freed) {
        objects.emplace_back(topLevel(name));
        EXPECT_FALSE(objects.back().isNull()) << qPrintable(name);
    }
    // The data module is the fifth object; it is no window, so topLevel() cannot find it.
    objects.emplace_back(dataModule());
    EXPECT_FALSE(objects.back().isNull());
    // The counterexample: this window must survive LibExit and disappear with unload().
    QPointer<QObject> multiSelect = topLevel(QStringLiteral("F_PesquisaGlobal5Report"));
    ASSERT_FALSE(multiSelect.isNull());

    plugin.libExit();
    exited = true;
    for (const auto& o : objects)
        EXPECT_TRUE(o.isNull());
    EXPECT_FALSE(multiSelect.isNull());
    plugin.unload();
    EXPECT_TRUE(multiSelect.isNull());
}

TEST_F(Spine, NoExceptionLeavesAnExport) {
    Screen screen;
    // A null connection handle must lead to one message box, which the Screen answers, and a
    // normal return to the caller.
    plugin.dbSync(nullptr, nullptr, nullptr);
    ASSERT_EQ(screen.messages.size(), 1);
    EXPECT_FALSE(screen.messages[0].isEmpty());

    // A connection that is not the ERP's: the session table is missing.
    sqlite3* foreign = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &foreign), SQLITE_OK);
    plugin.dbSync(nullptr, foreign, nullptr);
    // Closed at once, as a host might do. The attached check below therefore matters: a library
    // that kept this handle would later use a closed connection.
    sqlite3_close(foreign);
    ASSERT_EQ(screen.messages.size(), 2);
    EXPECT_FALSE(dataModule()->property("attached").toBool())
        << "not left attached to a handle the host may close";

    // The library is still usable.
    sessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 1);
    sync();
    EXPECT_EQ(language(), 2);
    plugin.openReport(nullptr, 1);
    EXPECT_EQ(screen.reportWindowsShown, 1);
    // Still two, the messages from the failed calls: the DBSync and the report that followed added
    // none.
    EXPECT_EQ(screen.messages.size(), 2) << qPrintable(screen.messages.join('\n'));
}

TEST_F(Spine, BeforeDBSyncTheLibraryOpensItsOwnConnection) {
    // The library runs in this process, so variables set here are visible to it. They must be in
    // place before the first export call, which is openReport below.
    qputenv("PENDREC_DB_SERVER", DemoDatabase::path().toUtf8());
    qputenv("PENDREC_DB_USER", DemoDatabase::kUser);
    qputenv("PENDREC_DB_PASSWORD", DemoDatabase::kPassword);
    qputenv("KOVRA_ROLE_PASSWORD", DemoDatabase::kRolePassword);
    qputenv("PENDREC_ERP_EXTENSION", KOVRA_ERP_EXTENSION);
    // The plug-in reads its deployment settings when it starts (on the first export).
    Screen screen;
    plugin.openReport(nullptr, 1);
    // Removed again because later tests run in the same process and would otherwise inherit them.
    for (const char* name : {"PENDREC_DB_SERVER", "PENDREC_DB_USER", "PENDREC_DB_PASSWORD",
                             "KOVRA_ROLE_PASSWORD", "PENDREC_ERP_EXTENSION"})
        qunsetenv(name);
    EXPECT_TRUE(screen.messages.isEmpty()) << qPrintable(screen.messages.join('\n'));
    EXPECT_EQ(screen.reportWindowsShown, 1);
    // Separates this case from a DBSync: the report worked although no host connection was
    // attached.
    EXPECT_FALSE(dataModule()->property("attached").toBool());
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The host runs its own Qt application; the library lives on it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt chooses its platform when the application object is constructed, so the variable above
    // has to be set first. The object outlives all the tests, and with them every load and unload
    // of the library.
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
