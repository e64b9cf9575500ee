/*
 * Checks the export of a query and a report to workbooks and PDF, from the window's methods up to
 * the modal dialog. A shared fixture supplies an in-memory table, a one-row report, a temporary
 * directory and a scripted dialog service that records messages and gives the answers. Two
 * workbook routes are told apart throughout: the writer, which asks whether to view the result,
 * and the automation route, which asks before overwriting. Results are judged by the messages
 * shown, the files left on disk and, where LibreOffice is installed, the cells it reads back.
 */
#include "framework/FileLauncher.h"
#include "framework/SaveDialog.h"
#include "framework/TF_Print_Form5.h"
#include "framework/TF_RelatorioExportar.h"
#include "tests/data/QStringPrinter.h"
#include "tests/framework/Support.h"
#include "tests/platform/sheet/LibreOffice.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/forms/ScriptedDialogs.h"
#include "platform/report/model/Band.h"
#include "platform/report/model/DBText.h"
#include "platform/report/model/Report.h"
#include "platform/report/pipeline/MemoryPipeline.h"
#include "platform/sheet/TargetFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/variant/FormatSettings.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

using namespace pendrec;
using forms::ScriptedDialogs;
using framework::F_Print_Form5;
using framework::F_RelatorioExportar;
using framework::TF_Print_Form5;
using framework::TF_RelatorioExportar;

namespace {

// Shown by the writer route on success. It is a question: Yes goes on to open the workbook, No
// ends there.
const QString kConcluida =
    QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?");
// Shown by the writer route for a target it can't write, whatever the cause.
const QString kErro = QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado "
                                     "o programa: Office ou OpenOffice.");
const QString kSobrescrever =
    QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?");
// The success message shared by the PDF and automation routes.
const QString kExportado = QStringLiteral("Relatório exportado com sucesso");
const QString kSemCaminho =
    QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!");
const QString kSemPrograma = QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o "
                                            "OpenOffice.\r\nVerifique se algum destes softwares "
                                            "estão instalado!");

// A file that can't be opened reads as empty, so callers compare with non-empty content to notice
// a missing file.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    // A failed ASSERT leaves only this helper, not the test that called it. The file is flushed
    // and closed when f goes out of scope, so callers can change its permissions or read it
    // straight away.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QStringList filesIn(const QString& dir) {
    // Hidden entries are included so that a leftover temporary file with a leading dot would show
    // up too. The list comes sorted by name, which the comparisons rely on.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Every value kind a report query brings: a number, a 32-bit integer, a date, a date-time, a
// text, a null, a time-only text, a currency (set as a local edit: SQLite has no such type), an
// integer beyond 32 bits and a text that reads as a number.
class ExportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The guard is taken before the process-wide settings change. The expected cells depend on
        // these values: the decimal comma gives "1234,5678" and the date format gives
        // "15/01/2026".
        settings_ = std::make_unique<FormatSettingsGuard>();
        FormatSettings::process().decimalSeparator = QLatin1Char(',');
        FormatSettings::process().thousandSeparator = QLatin1Char('.');
        FormatSettings::process().shortDateFormat = QStringLiteral("dd/mm/yyyy");
        ASSERT_EQ(sqlite3_open(":memory:", &handle_), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(handle_,
                               "CREATE TABLE T (N REAL, I INTEGER, D TEXT, DT TEXT, S TEXT, NUL "
                               "TEXT, H TEXT, C REAL, BIG INTEGER, Z TEXT);"
                               "INSERT INTO T VALUES (1234.5, 42, '2026-01-15', "
                               "'2026-01-15 13:45:10', 'Ação \"citada\", com vírgula', NULL, "
                               "'12:30:00', 0, 5000000000, '00123'),"
                               "(-0.125, -7, '1999-12-31', '2000-02-29 00:00:01', '=1+1', NULL, "
                               "'08:05:00', 0, -5000000000, 'x');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        db_ = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        db_->attach(handle_);
        query_ = openQuery(QStringLiteral("SELECT * FROM T ORDER BY I DESC"));
        // The table holds 0 in C; each row gets its value as a posted edit. The loop leaves the
        // query past its last row, so an export has to go back to the first row by itself.
        const double currency[] = {1234.5678, -3.25};
        for (double c : currency) {
            query_->edit();
            query_->fieldByName(QStringLiteral("C")).setValue(Variant(Currency::fromDouble(c)));
            query_->post();
            query_->next();
        }
        empty_ = openQuery(QStringLiteral("SELECT * FROM T WHERE I = 0"));

        pipeline_.setFieldNames({QStringLiteral("S")});
        pipeline_.addRow({Variant(QStringLiteral("linha"))});
        report_.setPipeline(&pipeline_);
        report_.setPaperName(QStringLiteral("A4"));
        report_.detail()->setHeight(10);
        report_.detail()
            ->add<report::DBText>(QStringLiteral("txtS"), QStringLiteral("S"))
            ->setGeometry(10, 1, 40, 6);
        dialogs_.onMessage = [this](const ScriptedDialogs::Entry&) { ++shown_; };
    }
    void TearDown() override {
        // Both queries go before the database and the database before the handle, because SQLite
        // won't close a connection with pending statements.
        query_.reset();
        empty_.reset();
        db_.reset();
        sqlite3_close(handle_);
    }
    std::unique_ptr<db::Query> openQuery(const QString& sql) {
        auto q = std::make_unique<db::Query>(QStringLiteral("Data_Base"));
        q->setSql(sql);
        q->open();
        return q;
    }
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

    // Declared first and so destroyed last: the directory and its files are removed once the other
    // members are gone.
    QTemporaryDir dir_;
    std::unique_ptr<FormatSettingsGuard> settings_;
    sqlite3* handle_ = nullptr;
    std::unique_ptr<db::Database> db_;
    std::unique_ptr<db::Query> query_;
    std::unique_ptr<db::Query> empty_;
    // The report keeps a pointer to this pipeline, so it must be declared before the report to
    // outlive it.
    report::MemoryPipeline pipeline_;
    report::Report report_;
    ScriptedDialogs dialogs_;
    // Declared after dialogs_, whose address it holds, so it is destroyed before the service it
    // refers to.
    forms::ScopedDialogService scoped_{&dialogs_};
    int shown_ = 0;
};

// Both workbook routes, read back by LibreOffice in one run.
TEST_F(ExportFixture, WorkbooksAsLibreOfficeReadsThem) {
    if (!sheettest::haveLibreOffice())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    TF_Print_Form5 window;
    window.exportar_excel2(*query_, path("escritor.xlsx"));
    EXPECT_TRUE(query_->eof()) << "the query is left after its last row";
    // A window's workbook gains a sheet with each save, so this export starts from a new window
    // and not from the workbook saved above.
    TF_Print_Form5 other;
    other.exportar_excel2(*empty_, path("escritor_vazio.xlsx"));
    window.exportar_excel(*query_, path("automacao.xlsx"), 0);
    window.exportar_excel(*empty_, path("automacao_vazio.xlsx"), 0);
    window.exportar_excel(*query_, path("automacao_tres.xlsx"), 3);
    EXPECT_EQ(dialogs_.messages(),
              (QStringList{kConcluida, kConcluida, kExportado, kExportado, kExportado}));

    QString error;
    const QStringList files{path("escritor.xlsx"), path("escritor_vazio.xlsx"),
                            path("automacao.xlsx"), path("automacao_vazio.xlsx"),
                            path("automacao_tres.xlsx")};
    // One LibreOffice run converts all five files. The result is keyed by file name without
    // extension, then by sheet name.
    const sheettest::Sheets read = sheettest::convertAll(files, &error);
    // Must stop the test here, since the lookups below need all five entries.
    ASSERT_EQ(read.size(), 5u) << error.toStdString();

    const QStringList header{"N", "I", "D", "DT", "S", "NUL", "H", "C", "BIG", "Z"};
    // The writer: numbers and 32-bit integers as numbers, dates as dates, the rest (time,
    // currency, a 64-bit integer) as the text the application shows (with its decimal comma).
    const sheettest::Rows escritor{
        header,
        {"1234.5", "42", "15/01/2026", "15/01/2026 13:45:10", "Ação \"citada\", com vírgula", "",
         "12:30:00", "1234,5678", "5000000000", "00123"},
        {"-0.125", "-7", "31/12/1999", "29/02/2000 00:00:01", "=1+1", "", "08:05:00", "-3,25",
         "-5000000000", "x"},
    };
    const auto& planilhas = read.at(QStringLiteral("escritor"));
    EXPECT_EQ(planilhas.size(), 2u) << "the data sheet and the one added by the save";
    EXPECT_EQ(planilhas.at(QStringLiteral("Relatório")), escritor);
    // For a query without rows the writer still writes the header, while the automation route
    // leaves the sheet blank, as checked further down.
    EXPECT_EQ(read.at(QStringLiteral("escritor_vazio")).at(QStringLiteral("Relatório")),
              sheettest::Rows{header});

    // The automation route: what reads as a number is a number (the currency, the big integer,
    // "00123"), then what reads as a date; the rest is text.
    const sheettest::Rows automacao{
        header,
        {"1234.5", "42", "15/01/2026", "15/01/2026 13:45:10", "Ação \"citada\", com vírgula", "",
         "12:30:00", "1234.5678", "5000000000", "123"},
        {"-0.125", "-7", "31/12/1999", "29/02/2000 00:00:01", "=1+1", "", "08:05:00", "-3.25",
         "-5000000000", "x"},
    };
    const auto& auto1 = read.at(QStringLiteral("automacao"));
    // Exactly one sheet, unlike the writer's two, which is why begin() is enough to reach the
    // data.
    ASSERT_EQ(auto1.size(), 1u);
    EXPECT_EQ(auto1.begin()->second, automacao);
    for (const QStringList& row : read.at(QStringLiteral("automacao_vazio")).begin()->second)
        EXPECT_TRUE(row.join(QString()).isEmpty()) << "no header without rows";
    const sheettest::Rows tres{
        {"N", "I", "D"}, {"1234.5", "42", "15/01/2026"}, {"-0.125", "-7", "31/12/1999"}};
    EXPECT_EQ(read.at(QStringLiteral("automacao_tres")).begin()->second, tres);
}

TEST_F(ExportFixture, WriterRefusesBadTargetsWithItsMessage) {
    const QString locked = path("locked.xlsx");
    writeFile(locked, "locked");
    // Done after writing, as the file could no longer be opened for writing. On POSIX systems a
    // rename can replace a read-only file when its directory is writable, so the check that the
    // content is still "locked" is not redundant.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // A directory with a workbook's name: the target exists but is not a file that can be
    // replaced.
    QDir(dir_.path()).mkdir(QStringLiteral("pasta.xlsx"));
    // Taken once the setup is complete, so any difference later comes from the exports.
    const QStringList before = filesIn(dir_.path());
    TF_Print_Form5 window;
    for (const QString& target : {path("nao/existe.xlsx"), locked, path("pasta.xlsx")}) {
        SCOPED_TRACE(target.toStdString());
        dialogs_.clear();
        window.exportar_excel2(*query_, target);
        EXPECT_EQ(dialogs_.messages(), QStringList{kErro});
        EXPECT_EQ(dialogs_.entries.at(0).type, forms::MsgDlgType::Information);
    }
    EXPECT_EQ(readAll(locked), "locked");
    EXPECT_EQ(filesIn(dir_.path()), before) << "no temporary file is left";

    // The PDF export lets the error travel on, and does not report success.
    for (const QString& target : {path("nao/existe.pdf"), path("pasta.xlsx")}) {
        dialogs_.clear();
        EXPECT_THROW(window.exportar_pdf(&report_, target), sheet::FileError);
        // No message at all also means that an existing directory doesn't raise the overwrite
        // question.
        EXPECT_TRUE(dialogs_.messages().isEmpty());
    }
    EXPECT_EQ(filesIn(dir_.path()), before);
}

TEST_F(ExportFixture, OverwriteQuestionOfPdfAndAutomationRoutes) {
    TF_Print_Form5 window;
    const QString pdf = path("r.pdf");
    const QString xlsx = path("r.xlsx");
    writeFile(pdf, "old");
    writeFile(xlsx, "old");

    // One No for each route. The message list then holds just the two questions, with no success
    // message, and both files keep their old content.
    dialogs_.answers = {forms::mrNo, forms::mrNo};
    window.exportar_pdf(&report_, pdf);
    window.exportar_excel(*query_, xlsx, 0);
    EXPECT_EQ(dialogs_.messages(), (QStringList{kSobrescrever, kSobrescrever}));
    EXPECT_EQ(dialogs_.entries.at(0).type, forms::MsgDlgType::Warning);
    EXPECT_EQ(dialogs_.entries.at(0).buttons, forms::mbYes | forms::mbNo);
    EXPECT_EQ(readAll(pdf), "old");
    EXPECT_EQ(readAll(xlsx), "old");

    dialogs_.clear();
    // Answers are used in the order the dialogs appear: Yes to overwrite, then OK to the success
    // message, once for the PDF and once for the workbook.
    dialogs_.answers = {forms::mrYes, forms::mrOk, forms::mrYes, forms::mrOk};
    window.exportar_pdf(&report_, pdf);
    window.exportar_excel(*query_, xlsx, 0);
    EXPECT_EQ(dialogs_.messages(),
              (QStringList{kSobrescrever, kExportado, kSobrescrever, kExportado}));
    EXPECT_TRUE(readAll(pdf).startsWith("%PDF-"));
    // An xlsx file is a ZIP archive, and those begin with "PK".
    EXPECT_TRUE(readAll(xlsx).startsWith("PK"));
    EXPECT_EQ(report_.outputFileName(), pdf) << "the report names the file, not its temporary";

    // The writer route replaces without a question.
    dialogs_.clear();
    window.exportar_excel2(*query_, xlsx);
    EXPECT_EQ(dialogs_.messages(), QStringList{kConcluida});
    EXPECT_EQ(dialogs_.entries.at(0).title, QStringLiteral(".:: Processo Concluído ::."));
    EXPECT_EQ(dialogs_.entries.at(0).flags, forms::MB_ICONQUESTION | forms::MB_YESNO);
}

// Records what would be opened; each call answers from its own list.
class RecordingLauncher : public framework::FileLauncher {
public:
    bool desktopOpens = true;
    bool sofficeStarts = true;
    QStringList calls;
    // Goes into the same list as startDetached, so the list also shows the order in which the two
    // ways were tried.
    bool openUrl(const QUrl& url) override {
        calls << QStringLiteral("open ") + url.toString();
        return desktopOpens;
    }
    bool startDetached(const QString& program, const QStringList& arguments) override {
        calls << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
        return sofficeStarts;
    }
};

TEST_F(ExportFixture, OpeningTheWorkbook) {
    RecordingLauncher launcher;
    framework::FileLauncher* previous = framework::FileLauncher::install(&launcher);
    // Declared after the launcher and so run before it is destroyed: the installed pointer never
    // outlives its object, even when an assertion leaves the test early.
    const auto restore = qScopeGuard([&] { framework::FileLauncher::install(previous); });
    // The space and the "#" matter: unescaped, the "#" would end the path and start a URL
    // fragment.
    const QString file = path("a b#1.xlsx");
    // Two spellings of one file are needed. The recorder writes QUrl's readable form, in which the
    // space may stay a space, while soffice receives the fully escaped address.
    const QString url = QUrl::fromLocalFile(file).toString();
    const QString address = TF_Print_Form5::enderecoArquivo(file);
    TF_Print_Form5 window;

    struct Case {
        const char* name;
        bool desktop, soffice;
        QStringList calls;
        QStringList messages;
    } cases[] = {
        {"desktop application", true, true, {"open " + url}, {kConcluida}},
        {"LibreOffice when the desktop has none",
         false,
         true,
         {"open " + url, "soffice --calc " + address},
         {kConcluida}},
        {"neither",
         false,
         false,
         {"open " + url, "soffice --calc " + address},
         {kConcluida, kSemPrograma}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launcher.desktopOpens = c.desktop;
        launcher.sofficeStarts = c.soffice;
        launcher.calls.clear();
        dialogs_.clear();
        // Only the question needs an answer, Yes, so that opening is attempted. The file from the
        // previous round is replaced without asking.
        dialogs_.answers = {forms::mrYes};
        window.exportar_excel2(*query_, file);
        EXPECT_EQ(launcher.calls, c.calls);
        EXPECT_EQ(dialogs_.messages(), c.messages);
    }
    // Relies on "neither" being the last case: its closing dialog is the warning examined here.
    EXPECT_EQ(dialogs_.entries.back().title, QStringLiteral(".:: Advertência ::."));
    EXPECT_EQ(dialogs_.entries.back().flags, forms::MB_ICONWARNING | forms::MB_OK);

    launcher.calls.clear();
    dialogs_.answers = {forms::mrNo};
    window.exportar_excel2(*query_, file);
    EXPECT_TRUE(launcher.calls.isEmpty()) << "No opens nothing";
}

TEST(ExportAddress, FileAddresses) {
    // Backslashes become slashes, and a drive letter gets the third slash that a Unix path already
    // brings. Characters with a meaning in URLs are escaped ("#" as %23, "?" as %3F), and other
    // letters go byte by byte in UTF-8, so "ç" becomes %C3%A7.
    const struct {
        QString file, address;
    } cases[] = {
        {"C:\\Relatorios\\pendentes.xlsx", "file:///C:/Relatorios/pendentes.xlsx"},
        {"/tmp/pendentes.xlsx", "file:///tmp/pendentes.xlsx"},
        {"/tmp/a b#1?.xlsx", "file:///tmp/a%20b%231%3F.xlsx"},
        {"/tmp/Ação.xlsx", "file:///tmp/A%C3%A7%C3%A3o.xlsx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TF_Print_Form5::enderecoArquivo(c.file), c.address) << c.file.toStdString();
}

// The dialog, shown as exportar_relatorio shows it (modal), driven from inside.
class ExportDialog : public ExportFixture {
protected:
    // Runs `steps` inside the modal dialog; closes it with "&Sair" afterwards.
    void inDialog(const std::function<void(TF_RelatorioExportar&)>& steps) {
        TF_Print_Form5 window;
        // Tells steps that passed from steps that never ran, which would otherwise look the same.
        bool ran = false;
        // Creation lets pending events run: act once the dialog is up in its modal loop.
        QTimer poll;
        // exportar_relatorio blocks until the dialog closes, so the steps have to come from a
        // timer started beforehand. Each tick returns at once until the dialog exists and its
        // modal loop is running.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            TF_RelatorioExportar* d = F_RelatorioExportar;
            if (!d || !d->inModalLoop())
                return;
            // Stopped before the steps, because they may process events themselves and a further
            // tick would run them again.
            poll.stop();
            if (showActive(d)) {
                ran = true;
                steps(*d);
            }
            // Clicked even when the dialog couldn't be made active. Otherwise the modal loop would
            // never end and the test would hang instead of failing at the check on ran.
            d->B_Sair()->click();
        });
        poll.start(10);
        window.exportar_relatorio(*query_, &report_, 7);
        EXPECT_TRUE(ran);
        EXPECT_EQ(F_RelatorioExportar, nullptr);
        EXPECT_EQ(F_Print_Form5, nullptr) << "the hidden window goes with the dialog";
    }
};

TEST_F(ExportDialog, FreshDialogAndEmptyPath) {
    inDialog([&](TF_RelatorioExportar& d) {
        EXPECT_EQ(d.caption(), QStringLiteral("Exportar"));
        EXPECT_EQ(d.Q_Registro, query_.get());
        EXPECT_EQ(d.ppRelatorio, &report_);
        EXPECT_EQ(d.NumeroTotalColunas, 7);
        EXPECT_EQ(d.cxComboFormaExportar()->currentText(), QStringLiteral("Excel"));
        EXPECT_EQ(d.B_Localiza()->text(), QStringLiteral("&Salvar"));
        EXPECT_EQ(d.B_Localiza()->toolTip(), QStringLiteral("Salvar"));
        EXPECT_FALSE(d.b_detalhe()->isVisible());
        EXPECT_FALSE(d.b_imprime()->isVisible());
        EXPECT_FALSE(d.b_grafico()->isVisible());
        EXPECT_EQ(d.SaveDialog1()->defaultExt(), QStringLiteral("xlsx"));
        // Leaves only this lambda on failure; inDialog still closes the dialog afterwards.
        ASSERT_NE(F_Print_Form5, nullptr);
        EXPECT_FALSE(F_Print_Form5->isVisible());

        // Puts the focus somewhere else first, so that finding it on the path field afterwards can
        // only come from the refused save.
        d.cxComboFormaExportar()->setFocus();
        d.B_Localiza()->click();
        EXPECT_EQ(dialogs_.messages(), QStringList{kSemCaminho});
        EXPECT_EQ(dialogs_.entries.at(0).type, forms::MsgDlgType::Information);
        EXPECT_EQ(dialogs_.entries.at(0).buttons, forms::MsgDlgButtons(forms::mbOK));
        EXPECT_EQ(QApplication::focusWidget(), d.caminho());
    });
    EXPECT_TRUE(filesIn(dir_.path()).isEmpty());
}

TEST_F(ExportDialog, PdfGetsItsExtensionAlways) {
    // The chosen name has no extension, so the save dialog adds its default one and the path field
    // shows "escolhido.xlsx".
    dialogs_.savePaths = {path("escolhido")};
    inDialog([&](TF_RelatorioExportar& d) {
        d.b_arquivo()->click();
        EXPECT_EQ(d.caminho()->text(), path("escolhido.xlsx"));
        // Entry 1 is the PDF format. From here ".pdf" is appended to whatever the field holds,
        // without looking at an extension already there: "escolhido.xlsx" is saved as
        // "escolhido.xlsx.pdf" and "ja.pdf" as "ja.pdf.pdf".
        d.cxComboFormaExportar()->setCurrentIndex(1);
        d.B_Localiza()->click();
        d.caminho()->setText(path("digitado"));
        d.B_Localiza()->click();
        d.caminho()->setText(path("ja.pdf"));
        d.B_Localiza()->click();
    });
    EXPECT_EQ(dialogs_.messages(), (QStringList{kExportado, kExportado, kExportado}));
    EXPECT_EQ(filesIn(dir_.path()),
              (QStringList{"digitado.pdf", "escolhido.xlsx.pdf", "ja.pdf.pdf"}));
    EXPECT_TRUE(readAll(path("escolhido.xlsx.pdf")).startsWith("%PDF-"));
}

TEST_F(ExportDialog, TwoSavesFromOneDialog) {
    // One No for each save, so neither tries to open the workbook.
    dialogs_.answers = {forms::mrNo, forms::mrNo};
    inDialog([&](TF_RelatorioExportar& d) {
        d.caminho()->setText(path("dados.xlsx"));
        d.B_Localiza()->click();
        // Read inside the dialog, because the window that owns the workbook is gone once the
        // dialog closes.
        EXPECT_EQ(F_Print_Form5->XLS()->sheetCount(), 2);
        EXPECT_TRUE(readAll(path("dados.xlsx")).startsWith("PK"));
        d.B_Localiza()->click();
        // Both saves work on the same workbook and each adds one sheet: 2 after the first, 3 after
        // the second.
        EXPECT_EQ(F_Print_Form5->XLS()->sheetCount(), 3);
        EXPECT_EQ(F_Print_Form5->XLS()->sheetName(0), QStringLiteral("Relatório"));
        // A header and two rows of ten columns make 30 cells, less the two nulls in NUL: 28. Rows
        // appended by the second save would raise the count.
        EXPECT_EQ(F_Print_Form5->XLS()->cellCount(0), 3 * 10 - 2)
            << "the data sheet holds one save's rows (nulls stay blank)";
    });
    EXPECT_EQ(dialogs_.messages(), (QStringList{kConcluida, kConcluida}));
}

} // namespace
