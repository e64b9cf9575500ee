/*
 * Forms the common base window for printing a report: a tool bar with view, print, export, send
 * and exit, plus routines that preview a report or export a query or report to a file. The
 * constructor binds the buttons, a derived window may rebind them, and FormCreate then wraps the
 * view and print handlers so that both run through runProtected. That guard moves the focus away,
 * refuses a second click while one is being handled, and lets errors through. The preview and
 * export windows are reached through global pointers that hold only for one modal showing. The two
 * spreadsheet exports differ in how they choose a cell's type: one goes by the value's type, the
 * other by its text.
 */
#include "framework/TF_Print_Form5.h"

#include "framework/FileLauncher.h"
#include "framework/FocusExit.h"
#include "framework/GridKeys.h"
#include "framework/PrintDialog.h"
#include "framework/ReportWorkbook.h"
#include "framework/ScreenCentre.h"
#include "framework/TF_Preview.h"
#include "framework/TF_RelatorioExportar.h"
#include "framework/ToolBar.h"
#include "framework/ToolBarPictures.h"
#include "platform/db/Query.h"
#include "platform/forms/Abort.h"
#include "platform/forms/Application.h"
#include "platform/forms/CursorGuard.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/LanguageDispatcher.h"
#include "platform/forms/Translator.h"
#include "platform/report/model/Report.h"
#include "platform/sheet/TargetFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/variant/FormatSettings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pendrec::framework {

namespace {

// The tool bar keeps its 37 pixels, but gives its buttons all but the lines above and below:
// at the laid-out 26 pixels the caption met the button's bottom edge, which cut off the Alt
// letter's underline and left room for a 10-pixel picture only.
constexpr ToolBarPanel::Metrics kToolBarMetrics{37, 2, 32, 3};
// The height repeats the 32 in kToolBarMetrics, where 2 + 32 + 3 makes up the 37 pixels, so the
// two have to change together.
constexpr QSize kPrintButtonSize(65, 32);
constexpr QSize kPictureSize(16, 16);

const char* const kSobrescrever =
    "O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?";
const char* const kExportado = "Relatório exportado com sucesso";

// The overwrite question, asked only when a file (not a folder) is in the way. False when the
// user keeps the existing file.
bool podeSobrescrever(const QString& caminho) {
    if (!QFileInfo(caminho).isFile())
        return true;
    // Only an explicit Yes allows the overwrite; any other result of the dialog keeps the file.
    return forms::messageDlg(QString::fromUtf8(kSobrescrever), forms::MsgDlgType::Warning,
                             forms::mbYes | forms::mbNo) == forms::mrYes;
}

// A text that reads as a number under the process settings: optional sign, digits with the
// decimal separator, optional exponent; no thousand separators, spaces around allowed.
bool lerNumero(const QString& texto, double* valor) {
    QString t = texto.trimmed();
    const QChar separador = FormatSettings::process().decimalSeparator;
    // With a decimal comma, a point must be refused before the replacement below, otherwise
    // "1.234" would pass as the fraction 1.234. With a decimal point, "1,234" fails the character
    // check instead.
    if (t.isEmpty() || (separador != QLatin1Char('.') && t.contains(QLatin1Char('.'))))
        return false;
    t.replace(separador, QLatin1Char('.'));
    for (QChar c : t)
        if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('+') ||
              c == QLatin1Char('-') || c == QLatin1Char('e') || c == QLatin1Char('E')))
            return false; // toDouble would take "inf" and "nan"
    bool ok = false;
    *valor = t.toDouble(&ok);
    return ok;
}

// A text that reads as a date in the short date format: its own separator between the parts,
// optionally followed by a time ("08:05:00" alone is no date).
bool lerData(const QString& texto, DateTime* data) {
    const QString formato = FormatSettings::process().shortDateFormat;
    // The separator is the first character of the format that is no letter: "dd/MM/yyyy" gives
    // "/", "dd.MM.yyyy" gives ".". The slash stays when the format holds letters only.
    QChar separador = QLatin1Char('/');
    for (QChar c : formato)
        if (!c.isLetter()) {
            separador = c;
            break;
        }
    const QString t = texto.trimmed();
    const qsizetype primeiro = t.indexOf(separador);
    // Needs two separators with something before the first. For "31/12/2024" they are at 2 and 5,
    // so it goes on; "31/12" has one and "/12/2024" starts with one, so both are refused.
    if (primeiro <= 0 || t.indexOf(separador, primeiro + 1) < 0)
        return false;
    // Digits are required before the first separator, so a text such as "A/B/C" never reaches the
    // parser.
    for (qsizetype i = 0; i < primeiro; ++i)
        if (!t.at(i).isDigit())
            return false;
    return DateTime::parseShort(t, data);
}

} // namespace

// Neither the constructor nor the destructor touches this pointer, so creating or freeing a window
// leaves it as it was.
TF_Print_Form5* F_Print_Form5 = nullptr;

// Builds the controls in code and gives the buttons their first handlers. Those bindings have to
// be in place before FormCreate runs, because it reads them back and wraps whatever it finds.
TF_Print_Form5::TF_Print_Form5(QWidget* owner) : forms::Form(owner) {
    setObjectName(QStringLiteral("F_Print_Form5"));
    setCaption(QStringLiteral("Relatorio"));
    // Fixed single border with the system menu only; the size is fixed once shown.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // FormKeyPress depends on this: the window has to see Enter ahead of the focused control to
    // turn it into a move to the next field.
    setKeyPreview(true);

    PrintDialog1_ = new PrintDialog(this, QStringLiteral("PrintDialog1"));
    PrintDialog1_->setAllowPageRange(true);

    Panel_ToolBar_ = new ToolBarPanel(this, QStringLiteral("Panel_ToolBar"), kToolBarMetrics);
    QWidget* bar = Panel_ToolBar_->toolBar();
    B_Visualiza_ = makeToolButton(bar, QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                                  QStringLiteral("Exibir o relatório em vídeo"), kPrintButtonSize);
    B_Imprime_ = makeToolButton(bar, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                QStringLiteral("Imprimir o relatório"), kPrintButtonSize);
    B_Exportar_ = makeToolButton(bar, QStringLiteral("B_Exportar"), QStringLiteral("E&xportar"),
                                 QStringLiteral("Exportar"), kPrintButtonSize);
    B_Envia_ = makeToolButton(bar, QStringLiteral("B_Envia"), QStringLiteral("&Envia"),
                              QStringLiteral("Enviar E-mail"), kPrintButtonSize);
    B_Sair_ = makeToolButton(bar, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                             QStringLiteral("Fechar a janela"), kPrintButtonSize);
    ToolButton1_ = makeDivider(bar, QStringLiteral("ToolButton1"), kPrintButtonSize.height());
    const std::pair<QToolButton*, ToolBarPicture> pictures[] = {
        {B_Visualiza_, ToolBarPicture::Preview},
        {B_Imprime_, ToolBarPicture::Print},
        {B_Exportar_, ToolBarPicture::Export},
        {B_Envia_, ToolBarPicture::Send},
        {B_Sair_, ToolBarPicture::Exit}};
    for (const auto& [button, picture] : pictures) {
        button->setIcon(toolBarPicture(picture));
        button->setIconSize(kPictureSize);
    }
    // The bar receives the buttons in this order, with the divider last. The casts give the braced
    // list a single element type; a mix of QToolButton* and QWidget* would not compile.
    for (QWidget* w : {static_cast<QWidget*>(B_Visualiza_), static_cast<QWidget*>(B_Imprime_),
                       static_cast<QWidget*>(B_Exportar_), static_cast<QWidget*>(B_Envia_),
                       static_cast<QWidget*>(B_Sair_), ToolButton1_})
        Panel_ToolBar_->addButton(w);
    // Export and send start hidden and get no click handler here, so a window that offers them has
    // to show and bind them itself.
    B_Exportar_->setVisible(false);
    B_Envia_->setVisible(false);

    // The layout's bindings; a derived window may rebind them before creation ends.
    bindClick(B_Visualiza_, [this](QObject* s) { B_VisualizaClick(s); });
    bindClick(B_Imprime_, [this](QObject* s) { B_ImprimeClick(s); });
    bindClick(B_Sair_, [this](QObject* s) { B_SairClick(s); });

    siLang_ = new forms::Translator(this);
    // Must follow the creation of siLang_, which it fills.
    buildTranslations();
    XLS_ = std::make_unique<sheet::Workbook>();
    ReportWorkbook::installPrinterRedirect();
}

// Defaulted here, where sheet::Workbook is a complete type, as the smart pointer XLS_ needs that
// to delete it.
TF_Print_Form5::~TF_Print_Form5() = default;

QWidget* TF_Print_Form5::Panel_TopToolBar() const {
    return Panel_ToolBar_->topStrip();
}
QWidget* TF_Print_Form5::ToolBar1() const {
    return Panel_ToolBar_->toolBar();
}
QFrame* TF_Print_Form5::Bevel_Panel() const {
    return Panel_ToolBar_->bevel();
}

// Registers the texts in the order Portuguese, Spanish, English. The item names repeat the
// buttons' object names, and the Portuguese texts repeat the captions and hints set in the
// constructor, so a change to either belongs in both places.
void TF_Print_Form5::buildTranslations() {
    const auto add = [this](const char* item, const char* property, const char* pt, const char* es,
                            const char* en) {
        siLang_->add(QString::fromUtf8(item), QString::fromUtf8(property),
                     {QString::fromUtf8(pt), QString::fromUtf8(es), QString::fromUtf8(en)});
    };
    add("", "caption", "Relatorio", "Reporte", "Report");
    add("B_Visualiza", "caption", "&Visualiza", "&Ver", "&View");
    add("B_Imprime", "caption", "&Imprime", "&Imprime", "&Print");
    add("B_Envia", "caption", "&Envia", "&Envia", "&Send");
    add("B_Sair", "caption", "&Sair", "&Salir", "E&xit");
    add("B_Visualiza", "hint", "Exibir o relatório em vídeo", "Vea el informe en video",
        "View the report on video");
    add("B_Imprime", "hint", "Imprimir o relatório", "Imprimir el informe", "Print the report");
    add("B_Envia", "hint", "Enviar E-mail", "Enviar correo", "Send E-mail");
    add("B_Sair", "hint", "Fechar a janela", "Cierre la ventana", "Close the window");
}

void TF_Print_Form5::FormCreate() {
    forms::Form::FormCreate();
    forms::Application::processMessages();
    // The handlers must be read before the guards are bound. In the other order each stored
    // handler would be the guard itself, which would find BotaoClicado_ already set and abort, so
    // the button would do nothing. A handler bound to these buttons after this point replaces the
    // guard and runs without it.
    EventoVisualizaFilho_ = clickHandler(B_Visualiza_);
    EventoImprimeFilho_ = clickHandler(B_Imprime_);
    bindClick(B_Visualiza_, [this](QObject* s) { VisualizaProtegido(s); });
    bindClick(B_Imprime_, [this](QObject* s) { ImprimeProtegido(s); });
    BotaoClicado_ = false;
    // The layout is Portuguese; other languages are applied over it.
    if (forms::LanguageDispatcher::main().activeLanguage() != forms::Portuguese)
        siLang_->apply();
}

void TF_Print_Form5::FormShow() {
    forms::Form::FormShow();
}

void TF_Print_Form5::showEvent(QShowEvent* e) {
    // Acts on the first show made by the program. Spontaneous events come from the window system,
    // for instance on restoring a minimised window, and must not move it; later shows find
    // sizeFixed_ set. The size is taken here rather than in the constructor so that changes made
    // to it before the first show still count.
    if (!sizeFixed_ && !e->spontaneous()) {
        sizeFixed_ = true;
        setFixedSize(size());
        if (!testAttribute(Qt::WA_Moved)) // a position set by the caller stays
            centreOnScreen(this);
    }
    forms::Form::showEvent(e);
}

// Does nothing by itself. It is what runProtected calls when the view button has not been rebound,
// so the click then only moves the focus.
void TF_Print_Form5::B_VisualizaClick(QObject* sender) {
    Q_UNUSED(sender);
}

void TF_Print_Form5::B_ImprimeClick(QObject* sender) {
    Q_UNUSED(sender);
}

void TF_Print_Form5::B_SairClick(QObject* sender) {
    Q_UNUSED(sender);
    close();
}

void TF_Print_Form5::B_ConfiguraClick(QObject* sender) {
    Q_UNUSED(sender);
    PrintDialog1_->execute(this);
}

void TF_Print_Form5::ToolButton6Click(QObject* sender) {
    Q_UNUSED(sender);
    close();
}

void TF_Print_Form5::VisualizaProtegido(QObject* sender) {
    runProtected(EventoVisualizaFilho_, sender);
}

void TF_Print_Form5::ImprimeProtegido(QObject* sender) {
    runProtected(EventoImprimeFilho_, sender);
}

// Runs a view or print handler under one flag shared by both buttons. A handler can let events
// through, for example while a modal preview is open, and a further click on either button is then
// refused. The focus moves before the flag is set, so a failed field validation leaves the flag
// clear and the next click works.
void TF_Print_Form5::runProtected(const ClickHandler& handler, QObject* sender) {
    // The focused field's exit validation runs here; its error ends the click.
    takeFocusAway(this);
    if (BotaoClicado_)
        forms::abortSilently();
    BotaoClicado_ = true;
    try {
        // The stored handler may be empty, and calling an empty std::function would throw.
        if (handler)
            handler(sender);
    } catch (...) {
        // Without this reset one failed report would block both buttons for as long as the window
        // exists. The error itself goes on to the caller.
        BotaoClicado_ = false;
        throw;
    }
    BotaoClicado_ = false;
}

// Shows the report modally and returns when the preview closes. The window is created and freed
// here, while the report stays with the caller.
void TF_Print_Form5::Preview(QObject* sender, report::Report* report) {
    Q_UNUSED(sender);
    F_Preview = forms::Form::create<TF_Preview>(this);
    // Frees the window on a normal return and on an exception from Execute alike. The global is
    // cleared first, so code that runs during the destruction finds null and not a half-destroyed
    // window.
    struct Release {
        ~Release() {
            TF_Preview* w = F_Preview;
            F_Preview = nullptr;
            forms::Form::free(w);
        }
    } release;
    F_Preview->Execute(report);
}

// Makes Enter move to the next field. Other keys pass unchanged, as does an Enter that the base
// handler has already cleared.
void TF_Print_Form5::FormKeyPress(QChar& key) {
    forms::Form::FormKeyPress(key);
    if (key != QChar(13))
        return;
    // The application's focus may be nowhere or in another window; the widget this window
    // remembers as focused is used then. That can be null too, in which case the casts below fail
    // and the focus simply advances.
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused->window() != this)
        focused = focusWidget();
    // Report windows give the component suite's grid no special treatment.
    auto* grid = qobject_cast<QAbstractItemView*>(focused);
    if (grid && !isComponentSuiteGrid(grid)) {
        // The grid still gets the Enter.
        moveToNextColumn(grid);
        return;
    }
    // Multi-line editors keep Enter, which they need to start a new line.
    if (qobject_cast<QPlainTextEdit*>(focused) || qobject_cast<QTextEdit*>(focused))
        return;
    // Clearing the key swallows the Enter, so the control being left does not act on it as well.
    key = QChar();
    selectNext(true);
}

// Opens the export window on the caller's query and report. Both are only borrowed, and the modal
// call keeps them in use no longer than this method runs. The fields must be filled before
// showModal, and the window is freed as in Preview.
void TF_Print_Form5::exportar_relatorio(db::Query& Q_Registro, report::Report* ppRelatorio,
                                        int NumeroTotalColunas) {
    F_RelatorioExportar = forms::Form::create<TF_RelatorioExportar>(this);
    struct Release {
        ~Release() {
            TF_RelatorioExportar* w = F_RelatorioExportar;
            F_RelatorioExportar = nullptr;
            forms::Form::free(w);
        }
    } release;
    F_RelatorioExportar->Q_Registro = &Q_Registro;
    F_RelatorioExportar->ppRelatorio = ppRelatorio;
    F_RelatorioExportar->NumeroTotalColunas = NumeroTotalColunas;
    F_RelatorioExportar->showModal();
}

// Writes the query to a spreadsheet, choosing each cell's type by the value's variant type. Any
// exception, from clearing the sheet to opening the result, ends in the message at the bottom, so
// the caller sees a normal return even when the export failed.
void TF_Print_Form5::exportar_excel2(db::Query& Q_Registro, const QString& caminho) {
    try {
        sheet::Workbook& xls = *XLS_;
        // XLS_ is kept between calls, so the content of an earlier export is cleared before new
        // cells are written.
        xls.clearSheet(0);
        xls.setFileName(caminho);
        xls.addSheet();
        xls.setSheetName(0, QStringLiteral("Relatório"));
        Q_Registro.first();
        const int colunas = Q_Registro.fieldCount();
        for (int i = 0; i < colunas; ++i)
            xls.setText(0, i, 0, Q_Registro.field(i).fieldName());
        // Row 0 holds the field names and records start at row 1. Cell calls take sheet, column,
        // row: field 2 of the third record goes to (0, 2, 3). The query is left at its end.
        for (int linha = 1; !Q_Registro.eof(); ++linha) {
            for (int i = 0; i < colunas; ++i) {
                const Variant& v = Q_Registro.field(i).value();
                switch (v.type()) {
                case VarType::Single:
                case VarType::Double:
                    xls.setFloat(0, i, linha, v.toDouble());
                    break;
                case VarType::Integer:
                    xls.setInteger(0, i, linha, v.toInt64());
                    break;
                case VarType::Date:
                    xls.setDateTime(0, i, linha, v.toDateTime());
                    break;
                case VarType::Empty:
                case VarType::Null:
                    break; // its display text is empty: the cell stays blank
                // A value of a type not listed above is written as its text.
                default:
                    xls.setText(0, i, linha, v.toString());
                }
            }
            Q_Registro.next();
        }
        xls.save();
        if (forms::messageBox(
                QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?"),
                QStringLiteral(".:: Processo Concluído ::."),
                forms::MB_ICONQUESTION | forms::MB_YESNO) == forms::mrYes)
            AbrirPlanilha(xls.fileName());
    } catch (...) {
        forms::messageDlg(QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta "
                                         "instalado o programa: Office ou OpenOffice."),
                          forms::MsgDlgType::Information, forms::mbOK);
    }
}

// Prints the report to a PDF file after asking about an existing one. An exception from print
// skips the commit and the success message and reaches the caller. The device type and the dialog
// setting stay changed on the report, so a later preview needs the device set to "Screen" again.
void TF_Print_Form5::exportar_pdf(report::Report* ppRelatorio, const QString& caminho) {
    if (!podeSobrescrever(caminho))
        return;
    // The report is printed next to the target and renamed over it once the last page is out.
    sheet::TargetFile alvo(caminho);
    ppRelatorio->setDeviceType(QStringLiteral("PDFFile"));
    ppRelatorio->setOutputFileName(alvo.tempPath());
    ppRelatorio->setShowPrintDialog(false);
    // Puts the real target name back into the report on every way out, so that it does not keep
    // the temporary path.
    struct Nome {
        report::Report* r;
        QString caminho;
        ~Nome() { r->setOutputFileName(caminho); }
    } nome{ppRelatorio, caminho};
    ppRelatorio->print();
    alvo.commit();
    forms::messageDlg(QString::fromUtf8(kExportado), forms::MsgDlgType::Information, forms::mbOK);
}

// Writes the first columns of the query to a spreadsheet, choosing each cell's type by how its
// text reads. A count of 0 means all fields; with 8 fields, 12 is cut to 8 and a negative count to
// 0. It uses its own workbook, not XLS_, and lets errors reach the caller.
void TF_Print_Form5::exportar_excel(db::Query& Q_Registro, const QString& caminho,
                                    int NumeroTotalColunas) {
    if (!podeSobrescrever(caminho))
        return;
    sheet::Workbook planilha;
    planilha.setFileName(caminho);
    // A count beyond the query's fields would address fields that do not exist.
    const int n = NumeroTotalColunas == 0
                      ? Q_Registro.fieldCount()
                      : std::clamp(NumeroTotalColunas, 0, Q_Registro.fieldCount());
    constexpr double kLarguraPadrao = 8.43; // a new worksheet's column width, in characters
    // Column widths grow as the records are read. A 12-character heading raises 8.43 to 15; a
    // 14-character text then changes nothing, and one of 20 characters raises it to 30. The extra
    // room saves widening again for slightly longer texts.
    std::vector<double> larguras(std::size_t(n), kLarguraPadrao);
    {
        // The guard lives only as long as this block, so it is gone before the file is saved and
        // the message appears.
        forms::CursorGuard espera;
        Q_Registro.first();
        for (int j = 1; !Q_Registro.eof(); ++j) {
            for (int i = 1; i <= n; ++i) {
                const db::Field& campo = Q_Registro.field(i - 1);
                double& largura = larguras[std::size_t(i - 1)];
                // Headings are written along with the first record, so a query without records
                // gives a sheet without headings and with default widths.
                if (j == 1) {
                    const int tamanho = int(campo.fieldName().size());
                    if (largura < tamanho)
                        largura = tamanho + 3;
                    planilha.setText(0, i - 1, 0, campo.fieldName());
                }
                const QString texto = campo.asString();
                if (!campo.isNull() && largura < texto.size())
                    largura = double(texto.size()) + 10;
                // These two only receive the results of the trial parses; the cell's value is
                // taken from the field itself. Null is tested first, then number, date and text.
                // With a decimal comma and "dd/MM/yyyy", "12,50" becomes a number, "31/12/2024" a
                // date, and "31/12" stays text.
                double numero = 0;
                DateTime data;
                if (campo.isNull())
                    planilha.setText(0, i - 1, j, QString());
                else if (lerNumero(texto, &numero))
                    planilha.setFloat(0, i - 1, j, campo.asFloat());
                else if (lerData(texto, &data))
                    planilha.setDateTime(0, i - 1, j, campo.asDateTime());
                else
                    planilha.setText(0, i - 1, j, texto);
            }
            Q_Registro.next();
        }
    }
    // The exact comparison works because a column that never grew still holds the very same
    // constant. Such columns keep the default width.
    for (int i = 0; i < n; ++i)
        if (larguras[std::size_t(i)] != kLarguraPadrao)
            planilha.setColumnWidth(0, i, larguras[std::size_t(i)]);
    planilha.save();
    forms::messageDlg(QString::fromUtf8(kExportado), forms::MsgDlgType::Information, forms::mbOK);
}

QString TF_Print_Form5::enderecoArquivo(const QString& fileName) {
    QString caminho = fileName;
    caminho.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An absolute name brings its own leading slash; the address has exactly three.
    while (caminho.startsWith(QLatin1Char('/')))
        caminho.remove(0, 1);
    return QStringLiteral("file:///") +
           QString::fromLatin1(QUrl::toPercentEncoding(caminho, QByteArrayLiteral("/:")));
}

// Tries the second way only when the first reports failure, and warns the user only when both do.
void TF_Print_Form5::AbrirPlanilha(const QString& fileName) {
    if (AbrirExcel(fileName) || AbrirOpenOffice(fileName))
        return;
    forms::messageBox(QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o "
                                     "OpenOffice.\r\nVerifique se algum destes softwares estão "
                                     "instalado!"),
                      QStringLiteral(".:: Advertência ::."), forms::MB_ICONWARNING | forms::MB_OK);
}

// Names no program: it hands the file's local address to the launcher. The path is made absolute
// first, so that a relative name is resolved against this program's current folder.
bool TF_Print_Form5::AbrirExcel(const QString& fileName) {
    return FileLauncher::current().openUrl(
        QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
}

// Starts the program by its bare name with no folder given, so it has to be found under that name
// on the machine.
bool TF_Print_Form5::AbrirOpenOffice(const QString& fileName) {
    // An address, not a bare name: a name starting with "-" cannot pass for an option.
    return FileLauncher::current().startDetached(
        QStringLiteral("soffice"),
        {QStringLiteral("--calc"), enderecoArquivo(QFileInfo(fileName).absoluteFilePath())});
}

} // namespace pendrec::framework
