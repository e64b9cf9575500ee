#pragma once

#include "framework/TF_Consult_Form5.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace pendrec::report {
class Report;
}

namespace pendrec::framework {

class SaveDialog;

// The export dialog of the report windows: format "Excel" or "PDF", a target path typed or picked
// with the file button, and "&Salvar" (the consult window's B_Localiza). It stays open after each
// save. It owns the hidden report base window F_Print_Form5 whose export operations write the
// files; that window, and the workbook in it, live as long as the dialog.
class TF_RelatorioExportar : public TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QWidget* owner = nullptr);
    ~TF_RelatorioExportar() override;

    // Set before the dialog is shown.
    db::Query* Q_Registro = nullptr;       // the rows the workbook gets
    report::Report* ppRelatorio = nullptr; // what the PDF prints
    int NumeroTotalColunas = 0;            // kept; the workbook takes every column

    QComboBox* cxComboFormaExportar() const { return cxComboFormaExportar_; }
    QLabel* Label1() const { return Label1_; }
    SaveDialog* SaveDialog1() const { return SaveDialog1_; }
    QLineEdit* caminho() const { return caminho_; }
    QLabel* Label11() const { return Label11_; }
    QToolButton* b_arquivo() const { return b_arquivo_; }

    void b_arquivoClick(QObject* sender);
    // "&Salvar".
    void B_LocalizaClick(QObject* sender) override;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormDestroy() override;

private:
    QComboBox* cxComboFormaExportar_;
    QLabel* Label1_;
    SaveDialog* SaveDialog1_;
    QLineEdit* caminho_;
    QLabel* Label11_;
    QToolButton* b_arquivo_;
};

// The dialog while exportar_relatorio shows it.
extern TF_RelatorioExportar* F_RelatorioExportar;

} // namespace pendrec::framework
