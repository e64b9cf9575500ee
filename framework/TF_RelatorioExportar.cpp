/*
 * Offers a choice of format and a target path, then hands the query or the report to the export
 * operations of a hidden report window. FormCreate makes that window and FormDestroy frees it, so
 * the save handler can use the global F_Print_Form5 only between the two. The file button merely
 * fills the path box, and saving reads the path from there, so typed and picked names take the
 * same way.
 */
#include "framework/TF_RelatorioExportar.h"

#include "framework/ButtonClicks.h"
#include "framework/SaveDialog.h"
#include "framework/TF_Print_Form5.h"
#include "platform/forms/Dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <stdexcept>

namespace pendrec::framework {

TF_RelatorioExportar* F_RelatorioExportar = nullptr;

TF_RelatorioExportar::TF_RelatorioExportar(QWidget* owner) : TF_Consult_Form5(owner) {
    setObjectName(QStringLiteral("F_RelatorioExportar"));
    setCaption(QStringLiteral("Exportar"));
    resize(380, 150);

    Label1_ = new QLabel(QStringLiteral("Formato"), this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    Label1_->setGeometry(10, 47, 120, 16);
    cxComboFormaExportar_ = new QComboBox(this);
    cxComboFormaExportar_->setObjectName(QStringLiteral("cxComboFormaExportar"));
    cxComboFormaExportar_->addItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    cxComboFormaExportar_->setGeometry(10, 64, 120, 22);
    Label1_->setBuddy(cxComboFormaExportar_);

    SaveDialog1_ = new SaveDialog(this, QStringLiteral("SaveDialog1"));
    SaveDialog1_->setDefaultExt(QStringLiteral("xlsx"));

    Label11_ = new QLabel(QStringLiteral("Caminho"), this);
    Label11_->setObjectName(QStringLiteral("Label11"));
    Label11_->setGeometry(10, 94, 120, 16);
    caminho_ = new QLineEdit(this);
    caminho_->setObjectName(QStringLiteral("caminho"));
    caminho_->setGeometry(10, 111, 330, 22);
    Label11_->setBuddy(caminho_);
    b_arquivo_ = new QToolButton(this);
    b_arquivo_->setObjectName(QStringLiteral("b_arquivo"));
    b_arquivo_->setAutoRaise(true);
    b_arquivo_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    b_arquivo_->setGeometry(343, 111, 24, 22);
    bindClick(b_arquivo_, [this](QObject* s) { b_arquivoClick(s); });

    // The inherited button is relabelled instead of replaced, which is why saving is handled in
    // the B_LocalizaClick override.
    B_Localiza()->setText(QStringLiteral("&Salvar"));
    B_Localiza()->setToolTip(QStringLiteral("Salvar"));
    b_detalhe()->setVisible(false);
    b_imprime()->setVisible(false);
    setTabOrder(cxComboFormaExportar_, caminho_);
    setTabOrder(caminho_, b_arquivo_);
}

TF_RelatorioExportar::~TF_RelatorioExportar() = default;

void TF_RelatorioExportar::FormCreate() {
    TF_Consult_Form5::FormCreate();
    F_Print_Form5 = forms::Form::create<TF_Print_Form5>();
}

void TF_RelatorioExportar::FormShow() {
    TF_Consult_Form5::FormShow();
    // Each showing starts at "Excel" whatever was chosen last; the path is not reset here.
    cxComboFormaExportar_->setCurrentIndex(0);
}

void TF_RelatorioExportar::FormDestroy() {
    TF_Consult_Form5::FormDestroy();
    // The global is cleared before the window is freed, so code that runs during the free cannot
    // reach the dying window through it. A null pointer skips the free.
    TF_Print_Form5* hidden = F_Print_Form5;
    F_Print_Form5 = nullptr;
    if (hidden)
        forms::Form::free(hidden);
}

void TF_RelatorioExportar::b_arquivoClick(QObject* sender) {
    Q_UNUSED(sender);
    if (SaveDialog1_->execute(this))
        caminho_->setText(SaveDialog1_->fileName());
}

void TF_RelatorioExportar::B_LocalizaClick(QObject* sender) {
    TF_Consult_Form5::B_LocalizaClick(sender);
    if (caminho_->text().isEmpty()) {
        forms::messageDlg(QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por "
                                         "favor, verifique!"),
                          forms::MsgDlgType::Information, forms::mbOK, this);
        caminho_->setFocus();
        return;
    }
    // The index follows the order of addItems in the constructor: 0 is "Excel", and anything else,
    // such as 1 for "PDF", takes the other branch. Reordering the items or adding one means
    // changing this test too.
    if (cxComboFormaExportar_->currentIndex() == 0) {
        if (!Q_Registro)
            throw std::logic_error("The export dialog was shown without a query");
        F_Print_Form5->exportar_excel2(*Q_Registro, caminho_->text());
    } else {
        if (!ppRelatorio)
            throw std::logic_error("The export dialog was shown without a report");
        // Always appended, also to a name that already ends in ".pdf" or ".xlsx".
        F_Print_Form5->exportar_pdf(ppRelatorio, caminho_->text() + QStringLiteral(".pdf"));
    }
}

} // namespace pendrec::framework
