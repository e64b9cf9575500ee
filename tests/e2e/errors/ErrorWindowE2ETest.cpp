// The error window and the accounting inconsistency list, driven through the plug-in's exports
// after DBSync. Errors are provoked on the host's own connection, by temporary triggers on the
// IN-list table that the report writes before each run; the test watches the library's windows
// through Qt (top-level widgets and object names) while the click that failed is still running.

#include "../../data/DemoDatabase.h"
#include "../../data/QStringPrinter.h"
#include "erp/sqlite/KovraErp.h"
#include "tools/host/Plugin.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kExibida = QStringLiteral("****** Mensagem Exibida ******");
const QString kTecnica = QStringLiteral("****** Mensagem Técnica ******");

QWidget* topLevel(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

// Deals with the library's modal windows from a timer while a click runs: message boxes are
// answered with OK (their texts kept); a window with a handler gets it once, and the handler
// closes it.
class Watcher : public QObject {
public:
    using Handler = std::function<void(QWidget*)>;
    Watcher() {
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(20);
    }
    void on(const QString& name, Handler handler) { handlers_[name] = std::move(handler); }
    QStringList boxes;
    QStringList seen;

private:
    void poll() {
        if (busy_)
            return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                boxes << box->text();
                box->buttons().constFirst()->click();
                continue;
            }
            const auto it = handlers_.find(w->objectName());
            if (it == handlers_.end())
                continue;
            busy_ = true;
            seen << w->objectName();
            it->second(w);
            busy_ = false;
            return;
        }
    }
    QTimer timer_;
    std::map<QString, Handler> handlers_;
    bool busy_ = false;
};

QString pdfText(const QString& pdf) {
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

class ErrorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        plugin.load(QStringLiteral(PENDREC_PLUGIN));
        plugin.dbSync(nullptr, db.handle(), nullptr);
        plugin.openReport(nullptr, 0);
        report = topLevel(QStringLiteral("F_RPendenteReceberV2"));
        ASSERT_NE(report, nullptr);
    }
    void TearDown() override {
        if (report)
            report->close();
        plugin.libExit();
        plugin.unload();
    }

    // Every write into the IN-list table fails with this message.
    void failWrites(const QString& message) {
        QString quoted = message;
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        const QByteArray sql =
            QStringLiteral("CREATE TEMP TRIGGER falha BEFORE INSERT ON "
                           "\"KOVRA.CLAUSULA_IN\" BEGIN SELECT RAISE(ABORT, '%1');"
                           " END")
                .arg(quoted)
                .toUtf8();
        db.exec(sql.constData());
    }
    void clickVisualiza() {
        auto* button = report->findChild<QAbstractButton*>(QStringLiteral("B_Visualiza"));
        ASSERT_NE(button, nullptr);
        button->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The ERP's wording of a raw message, asked directly.
    QString wording(const QString& raw) {
        return db.value("SELECT \"KOVRA.PKG_ERRO.MENSAGEM_ERRO\"(?)", {raw}).toString();
    }
    int recorded() {
        return db.value("SELECT COUNT(*) FROM \"KOVRA_FIS.INCONSISTENCIA_CONTABILIZACAO\"").toInt();
    }

    DemoDatabase db;
    Plugin plugin;
    QPointer<QWidget> report;
};

TEST_F(ErrorWindow, ShowsTheDatabaseWordingLineByLineAndEnterClosesIt) {
    const QString raw =
        QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified");
    failWrites(raw);
    const QStringList expected = wording(raw).split(QLatin1Char('\n'));
    ASSERT_EQ(expected.size(), 2) << "the ERP words this error in two lines";

    Watcher watcher;
    QString shown, clipboard;
    int lines = 0;
    watcher.on(QStringLiteral("F_Erro"), [&](QWidget* w) {
        auto* memo = w->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
        shown = memo->toPlainText();
        lines = memo->document()->blockCount();
        w->findChild<QAction*>(QStringLiteral("Copiarinformaestcnicas1"))->trigger();
        clipboard = QApplication::clipboard()->text();
        QTest::keyClick(memo, Qt::Key_Return);
    });
    clickVisualiza();

    EXPECT_EQ(watcher.seen, QStringList{QStringLiteral("F_Erro")});
    EXPECT_TRUE(watcher.boxes.isEmpty()) << qPrintable(watcher.boxes.join('\n'));
    EXPECT_EQ(shown, expected.join(QLatin1Char('\n')));
    EXPECT_EQ(lines, 2);
    auto* window = qobject_cast<QDialog*>(topLevel(QStringLiteral("F_Erro")));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), 1) << "Enter ends the window like OK";
    // The memo's lines between the headers; the raw message, with the statement, last.
    const QString head = kExibida + kCrLf + expected[0] + kCrLf + expected[1] + kCrLf + kCrLf +
                         kCrLf + kTecnica + kCrLf + raw;
    EXPECT_TRUE(clipboard.startsWith(head)) << qPrintable(clipboard);
    EXPECT_TRUE(clipboard.endsWith(kCrLf));
}

TEST_F(ErrorWindow, MarkerInLowerCaseTakesTheNormalPath) {
    const QString raw = QStringLiteral("ORA-20100: ctb_online - falha de teste");
    failWrites(raw);
    Watcher watcher;
    QString shown;
    watcher.on(QStringLiteral("F_Erro"), [&](QWidget* w) {
        shown = w->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText();
        w->findChild<QAbstractButton*>(QStringLiteral("SpeedButton1"))->click();
    });
    watcher.on(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"),
               [](QWidget* w) { w->close(); });
    clickVisualiza();
    EXPECT_EQ(watcher.seen, QStringList{QStringLiteral("F_Erro")});
    EXPECT_EQ(shown, wording(raw));
    EXPECT_EQ(shown, QStringLiteral("ctb_online - falha de teste"));
}

TEST_F(ErrorWindow, CopyBeforeAnyErrorGivesTheHeadersWithEmptyMessages) {
    QWidget* window = topLevel(QStringLiteral("F_Erro"));
    ASSERT_NE(window, nullptr);
    QApplication::clipboard()->setText(QStringLiteral("antes"));
    window->findChild<QAction*>(QStringLiteral("Copiarinformaestcnicas1"))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(),
              kExibida + kCrLf + kCrLf + kCrLf + kTecnica + kCrLf + kCrLf);
}

// A lookup that fails itself (here the wording routine reports a lost connection) shows the
// error's own message and the failure in a plain box, and the error window stays hidden.
TEST_F(ErrorWindow, FailingLookupShowsThePlainMessage) {
    const QString raw = QStringLiteral("ORA-00001: unique constraint (KOVRA.PK_TESTE) violated");
    failWrites(raw);
    ASSERT_EQ(sqlite3_create_function(
                  db.handle(), "KOVRA.PKG_ERRO.MENSAGEM_ERRO", 1, SQLITE_UTF8, nullptr,
                  [](sqlite3_context* ctx, int, sqlite3_value**) {
                      sqlite3_result_error(ctx, "ORA-03113: end-of-file on communication channel",
                                           -1);
                  },
                  nullptr, nullptr),
              SQLITE_OK);
    Watcher watcher;
    watcher.on(QStringLiteral("F_Erro"), [](QWidget* w) { w->close(); });
    clickVisualiza();
    EXPECT_TRUE(watcher.seen.isEmpty());
    ASSERT_EQ(watcher.boxes.size(), 1);
    EXPECT_TRUE(watcher.boxes[0].startsWith(raw)) << qPrintable(watcher.boxes[0]);
    EXPECT_TRUE(watcher.boxes[0].contains(QStringLiteral("ORA-03113")))
        << qPrintable(watcher.boxes[0]);
}

// What the grid and the printed list show, read while the list is on screen.
struct Lista {
    int rows = 0;
    QString footer;
    QStringList descriptions;    // the grid's last column
    QStringList recordedInOrder; // the table's descriptions, asked directly
    QString pdf;
    QStringList withoutPicture; // tool bar buttons without a picture that fits
};

class InconsistencyList : public ErrorWindow {
protected:
    void TearDown() override {
        kovra::armAccountingFailure(db.handle(), 0);
        qunsetenv("PENDREC_PRINTER_PDF");
        qunsetenv("PENDREC_PRINTER_QUEUE");
        ErrorWindow::TearDown();
    }
    // Provokes the accounting check's failure with `count` inconsistencies and reads the list;
    // prints it first when asked.
    Lista run(int count, bool print, QStringList* seen = nullptr) {
        EXPECT_EQ(kovra::armAccountingFailure(db.handle(), count), SQLITE_OK);
        Lista out;
        if (print && !queue.isEmpty()) {
            qunsetenv("PENDREC_PRINTER_PDF");
            qputenv("PENDREC_PRINTER_QUEUE", queue.toLocal8Bit());
        } else if (print) {
            out.pdf = dir.filePath(QStringLiteral("inconsistencias.pdf"));
            qputenv("PENDREC_PRINTER_PDF", QFile::encodeName(out.pdf));
        }
        Watcher watcher;
        watcher.on(QStringLiteral("F_Erro"), [](QWidget* w) { w->close(); });
        watcher.on(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"), [&](QWidget* w) {
            auto* grid = w->findChild<QTableView*>(QStringLiteral("cxGrid1"));
            out.rows = grid->model()->rowCount();
            for (int r = 0; r < qMin(out.rows, 10); ++r)
                out.descriptions << grid->model()->index(r, 5).data().toString();
            out.footer = w->findChild<QLabel*>(QStringLiteral("cxGrid1Rodape"))->text();
            for (int r = 0; r < qMin(out.rows, 10); ++r)
                out.recordedInOrder
                    << db.value("SELECT DESCRICAO_ERRO FROM "
                                "\"KOVRA_FIS.INCONSISTENCIA_CONTABILIZACAO\" ORDER BY DATA, "
                                "ESPECIE LIMIT 1 OFFSET ?",
                                {r})
                           .toString();
            for (auto* b : w->findChildren<QToolButton*>())
                if (b->isVisible() &&
                    (b->icon().isNull() ||
                     b->iconSize().height() + QFontMetrics(b->font()).height() + 2 > b->height()))
                    out.withoutPicture << b->objectName();
            if (print)
                w->findChild<QAbstractButton*>(QStringLiteral("B_Imprime"))->click();
            w->findChild<QAbstractButton*>(QStringLiteral("B_Sair"))->click();
        });
        clickVisualiza();
        EXPECT_TRUE(watcher.boxes.isEmpty()) << qPrintable(watcher.boxes.join('\n'));
        if (seen)
            *seen = watcher.seen;
        return out;
    }
    QTemporaryDir dir;
    QString queue; // print on this print queue rather than into a PDF file
};

TEST_F(InconsistencyList, CtbOnlineShowsTheListPrintsItAndEmptiesTheTable) {
    QStringList seen;
    const Lista lista = run(3, true, &seen);
    EXPECT_EQ(seen, QStringList{QStringLiteral("F_ProcessarContabilizacaoInconsistencia")})
        << "no error window for the accounting check";
    EXPECT_EQ(recorded(), 0);
    EXPECT_EQ(lista.rows, 3);
    EXPECT_EQ(lista.footer, QStringLiteral("Total:3"));
    // Every tool bar button shows a picture above a caption that fits (Sair, Imprime).
    EXPECT_TRUE(lista.withoutPicture.isEmpty()) << qPrintable(lista.withoutPicture.join(' '));
    ASSERT_EQ(lista.recordedInOrder.size(), 3);
    QString longest;
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(lista.descriptions[r], lista.recordedInOrder[r].left(250));
        if (lista.recordedInOrder[r].size() > longest.size())
            longest = lista.recordedInOrder[r];
    }
    ASSERT_GT(longest.size(), 250) << "the demo check records one long description";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(topLevel(QStringLiteral("F_ProcessarContabilizacaoInconsistencia")), nullptr)
        << "released after the flow";

    const QString text = pdfText(lista.pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Relação Inconsistências Contabilização")))
        << qPrintable(text.left(400));
    const QString company =
        db.value("SELECT upper(RAZAO_SOCIAL) FROM \"KOVRA_FIS.EMPRESA\" WHERE CODIGO_EMPRESA = "
                 "\"KOVRA.PKG_KOVRA.GET_EMPRESA\"()")
            .toString();
    EXPECT_TRUE(text.contains(company)) << qPrintable(company);
    const QString today = db.value("SELECT strftime('%d/%m/%Y', \"SYS.SYSDATE\"())").toString();
    EXPECT_TRUE(text.contains(today + QStringLiteral(" a ") + today)) << qPrintable(text.left(600));
    // The printed description goes on past the grid's 250 characters.
    const QString tail = longest.mid(300).split(QLatin1Char(' '), Qt::SkipEmptyParts).first();
    EXPECT_TRUE(text.contains(tail)) << qPrintable(tail);
}

TEST_F(InconsistencyList, WithoutCompanyTheHeaderSaysTodas) {
    db.exec("SELECT \"KOVRA.PKG_KOVRA.SET_EMPRESA\"(0)");
    const Lista lista = run(1, true);
    EXPECT_EQ(lista.rows, 1);
    EXPECT_TRUE(pdfText(lista.pdf).contains(QStringLiteral("<Todas>")));
}

TEST_F(InconsistencyList, CtbOnlineWithNothingRecordedShowsNoWindow) {
    failWrites(QStringLiteral("ORA-20100: CTB_ONLINE - nada a listar"));
    QStringList seen;
    run(0, false, &seen);
    EXPECT_TRUE(seen.isEmpty()) << qPrintable(seen.join(','));
    EXPECT_EQ(recorded(), 0);
}

// The list's query fails (its substring function reports an error): the failure is shown on its
// own, never through the error window, and the recorded inconsistencies are cleared all the same.
TEST_F(InconsistencyList, FailingListStillClearsTheTable) {
    ASSERT_EQ(sqlite3_create_function(
                  db.handle(), "ORA_SUBSTR", 3, SQLITE_UTF8, nullptr,
                  [](sqlite3_context* ctx, int, sqlite3_value**) {
                      sqlite3_result_error(ctx, "ORA-00904: invalid identifier", -1);
                  },
                  nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(kovra::armAccountingFailure(db.handle(), 2), SQLITE_OK);
    Watcher watcher;
    watcher.on(QStringLiteral("F_Erro"), [](QWidget* w) { w->close(); });
    watcher.on(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"),
               [](QWidget* w) { w->close(); });
    clickVisualiza();
    EXPECT_TRUE(watcher.seen.isEmpty()) << qPrintable(watcher.seen.join(','));
    ASSERT_EQ(watcher.boxes.size(), 1);
    EXPECT_TRUE(watcher.boxes[0].contains(QStringLiteral("ORA-00904")))
        << qPrintable(watcher.boxes[0]);
    EXPECT_EQ(recorded(), 0);
}

TEST_F(InconsistencyList, FooterCountUsesTheThousandsSeparator) {
    const Lista lista = run(1234, false);
    EXPECT_EQ(lista.rows, 1234);
    EXPECT_EQ(lista.footer, QStringLiteral("Total:") +
                                QLocale(QLocale::Portuguese, QLocale::Brazil).toString(1234));
    EXPECT_EQ(lista.footer, QStringLiteral("Total:1.234"));
    EXPECT_EQ(recorded(), 0);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Brazilian national settings, which the library takes from the locale when it loads: the
    // grid's count is written with their thousands separator.
    qputenv("LC_ALL", "pt_BR.UTF-8");
    qputenv("LANG", "pt_BR.UTF-8");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

namespace {

QString tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QImage firstPage(const QString& pdf, const QString& stem) {
    tool(QStringLiteral("pdftoppm"),
         {QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("30"),
          QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, stem});
    const QImage page(stem + QStringLiteral(".png"));
    return page.convertToFormat(QImage::Format_Grayscale8)
        .scaled(page.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The list on a print queue of a private cupsd (scripts/cups-sandbox runs this case): the paper
// and the page as the list writes them into a PDF file. CUPS's filters keep no readable text, so
// the first pages are compared as pictures.
TEST_F(InconsistencyList, PrintsOnAPrintQueueAsIntoAFile) {
    const QString queueName = qEnvironmentVariable("PENDREC_TEST_QUEUE");
    if (queueName.isEmpty())
        GTEST_SKIP() << "no private print system: runs through scripts/cups-sandbox";
    QDir out(qEnvironmentVariable("PENDREC_TEST_CUPS_OUT"));
    for (const QString& f : out.entryList(QDir::Files))
        out.remove(f);
    const Lista written = run(3, true);
    queue = queueName;
    run(3, true);
    QElapsedTimer t;
    t.start();
    while (!tool(QStringLiteral("lpstat"), {QStringLiteral("-o"), queueName}).trimmed().isEmpty() &&
           t.elapsed() < 60000)
        QTest::qWait(200);
    const QStringList files = out.entryList({QStringLiteral("*.pdf")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString printed = out.filePath(files[0]);
    const auto pageLine = [&](const QString& pdf) {
        const QString info = tool(QStringLiteral("pdfinfo"), {pdf});
        return QRegularExpression(
                   QStringLiteral("Pages:\\s+(\\d+)[\\s\\S]*Page size:\\s+(\\d+) x (\\d+)"))
            .match(info)
            .capturedTexts()
            .mid(1);
    };
    const QStringList a = pageLine(written.pdf), b = pageLine(printed);
    ASSERT_EQ(a.size(), 3);
    EXPECT_EQ(b, a) << "pages and A4 portrait paper";
    const QImage pw = firstPage(written.pdf, dir.filePath(QStringLiteral("w")));
    const QImage pp = firstPage(printed, dir.filePath(QStringLiteral("p")));
    ASSERT_EQ(pw.size(), pp.size());
    double sum = 0;
    for (int y = 0; y < pw.height(); ++y)
        for (int x = 0; x < pw.width(); ++x)
            sum += std::abs(int(pw.pixelColor(x, y).value()) - int(pp.pixelColor(x, y).value()));
    EXPECT_LT(sum / (pw.width() * pw.height()), 5.0) << "the printed page looks as written";
}

} // namespace
