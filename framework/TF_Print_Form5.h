#pragma once

#include "framework/ButtonClicks.h"
#include "platform/forms/Form.h"

class QFrame;
class QToolButton;

#include <memory>

namespace pendrec::db {
class Query;
}
namespace pendrec::forms {
class Translator;
}
namespace pendrec::report {
class Report;
}
namespace pendrec::sheet {
class Workbook;
}

namespace pendrec::framework {

class PrintDialog;
class ToolBarPanel;

// Base of the report windows: the report tool bar ("&Visualiza", "&Imprime", "&Sair"; the
// hidden "E&xportar" and "&Envia"), Enter as a move to the next field, the click guard of the
// two print buttons, and the preview.
//
// A derived window builds its controls in its constructor (positions in the client area, below
// the 37-pixel tool bar), overrides the hooks FormShow, B_VisualizaClick and B_ImprimeClick
// (each override calls the base first) and may rebind the print buttons before creation ends,
// e.g. bindClick(B_Imprime(), [this](QObject* s) { B_VisualizaClick(s); }). FormCreate then
// saves whatever the two buttons are bound to and puts the click guard in front of it.
// Create the window with forms::Form::create<T>() (or show it: creation runs before showing).
class TF_Print_Form5 : public forms::Form {
    Q_OBJECT
public:
    explicit TF_Print_Form5(QWidget* owner = nullptr);
    ~TF_Print_Form5() override;

    // Components, by their layout names.
    PrintDialog* PrintDialog1() const { return PrintDialog1_; }
    ToolBarPanel* Panel_ToolBar() const { return Panel_ToolBar_; }
    QWidget* Panel_TopToolBar() const;
    QWidget* ToolBar1() const;
    QFrame* Bevel_Panel() const;
    QToolButton* B_Sair() const { return B_Sair_; }
    QToolButton* B_Imprime() const { return B_Imprime_; }
    QToolButton* B_Visualiza() const { return B_Visualiza_; }
    QToolButton* B_Envia() const { return B_Envia_; }
    QToolButton* B_Exportar() const { return B_Exportar_; }
    QWidget* ToolButton1() const { return ToolButton1_; }
    forms::Translator* siLang() const { return siLang_; }
    // The workbook of the export; it keeps its sheets from one save to the next.
    sheet::Workbook* XLS() const { return XLS_.get(); }

    // True while a click of "&Visualiza" or "&Imprime" is being handled.
    bool BotaoClicado() const { return BotaoClicado_; }
    // The handlers the layout had bound to the two buttons when the window was created.
    const ClickHandler& EventoVisualizaFilho() const { return EventoVisualizaFilho_; }
    const ClickHandler& EventoImprimeFilho() const { return EventoImprimeFilho_; }

    // Handlers. The hooks do nothing here; derived report windows override them.
    virtual void B_VisualizaClick(QObject* sender);
    virtual void B_ImprimeClick(QObject* sender);
    virtual void B_SairClick(QObject* sender);
    // Printer set-up; no button of the base layout is bound to it.
    virtual void B_ConfiguraClick(QObject* sender);
    // Closes the window; no button of the base layout is bound to it.
    virtual void ToolButton6Click(QObject* sender);

    // Shows the report (output device "Screen", set by the caller) in the preview window,
    // modally; the preview is released afterwards, also when it fails.
    virtual void Preview(QObject* sender, report::Report* report);

    // The click guard bound to the two print buttons. Takes the focus away from the focused
    // control first (its exit validation may end the click with an error), drops a click that
    // arrives while another one is being handled, and resets BotaoClicado whatever the saved
    // handler does.
    void VisualizaProtegido(QObject* sender);
    void ImprimeProtegido(QObject* sender);

    // Export (the export dialog calls them on its hidden F_Print_Form5).
    // Shows the export dialog modally for the query and the report.
    void exportar_relatorio(db::Query& Q_Registro, report::Report* ppRelatorio,
                            int NumeroTotalColunas);
    // Every row of the query into the workbook's first sheet "Relatório", one more sheet added
    // per call, saved at caminho (replaced without a question); then offers to open it. Any
    // failure ends in one message and goes no further.
    void exportar_excel2(db::Query& Q_Registro, const QString& caminho);
    // The report to a PDF file at caminho, after asking before replacing an existing file.
    // Errors travel on; the file is then left as it was.
    void exportar_pdf(report::Report* ppRelatorio, const QString& caminho);
    // The first NumeroTotalColunas columns (all when 0) into a new workbook: texts that read as
    // numbers or dates become numbers or dates, columns widen to their contents, no header when
    // there are no rows.
    void exportar_excel(db::Query& Q_Registro, const QString& caminho, int NumeroTotalColunas);

    // The address of a file as the office suite is handed it: "file:///" and the name with
    // forward slashes, characters that would end or escape the address percent-encoded.
    static QString enderecoArquivo(const QString& fileName);

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormKeyPress(QChar& key) override;
    void showEvent(QShowEvent* e) override;

private:
    // Opens a written file in the desktop's spreadsheet application, else in LibreOffice Calc;
    // warns when neither starts.
    void AbrirPlanilha(const QString& fileName);
    bool AbrirExcel(const QString& fileName);
    bool AbrirOpenOffice(const QString& fileName);
    void runProtected(const ClickHandler& handler, QObject* sender);
    void buildTranslations();

    PrintDialog* PrintDialog1_;
    ToolBarPanel* Panel_ToolBar_;
    QToolButton* B_Sair_;
    QToolButton* B_Imprime_;
    QToolButton* B_Visualiza_;
    QToolButton* B_Envia_;
    QToolButton* B_Exportar_;
    QWidget* ToolButton1_;
    forms::Translator* siLang_;
    std::unique_ptr<sheet::Workbook> XLS_;

    bool BotaoClicado_ = false;
    ClickHandler EventoVisualizaFilho_;
    ClickHandler EventoImprimeFilho_;
    bool sizeFixed_ = false;
};

// The hidden report window that the export dialog owns while it is open.
extern TF_Print_Form5* F_Print_Form5;

} // namespace pendrec::framework
