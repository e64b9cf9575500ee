#pragma once

#include "framework/TF_Print_Form5.h"

#include <QString>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QToolButton;

namespace pendrec::db {
class Query;
}
namespace pendrec::framework {
class TNumEdit;
}

namespace pendrec::pendentes {

struct FiltrosRelatorio;
class RelatorioPendentesReceber;
class TDateEdit;

// The pending receivables report window: the filter panel, the report query and the report.
// "Visualiza" and "Imprime" both run B_VisualizaClick, which tells them apart by the sender.
class TF_RPendenteReceberV2 : public framework::TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TF_RPendenteReceberV2(QWidget* owner);
    ~TF_RPendenteReceberV2() override;

    db::Query* qryRelatorio() const { return qryRelatorio_.get(); }
    db::Query* qryCifras() const { return qryCifras_.get(); }
    db::Query* Q_Empresa() const { return Q_Empresa_.get(); }
    db::Query* Q_EmpresaLocal() const { return Q_EmpresaLocal_.get(); }
    db::Query* Q_PermissaoUsuario() const { return Q_PermissaoUsuario_.get(); }
    RelatorioPendentesReceber* ppRelatorio() const { return relatorio_.get(); }

    // Window state shared with the code fields' lookups.
    const QString& EmpresaSelecionada() const { return EmpresaSelecionada_; }
    const QString& DocumentoMatriz() const { return DocumentoMatriz_; }
    void setDocumentoMatriz(const QString& documento) { DocumentoMatriz_ = documento; }
    const QString& RotuloDocumento() const { return RotuloDocumento_; }

    // Handlers bound by the layout (public so that the host's automation and tests can run
    // them exactly as a click would).
    void B_VisualizaClick(QObject* sender) override;
    void cbxEmpresaCloseUp();
    void chkVencimentoClick();
    void cbxDataBaseClick();
    void CHK_ImprimirDadosClick();
    void RDB_HistoricoEnter();
    void RDB_InstrucaoClick(QObject* sender);
    void qryRelatorioBeforeOpen(db::Query& dataSet);
    void ppRelatorioBeforePrint();

    // Key-down handlers of the code fields: F3 clicks the field's picker.
    void edtGrupoKeyDown(int& key, Qt::KeyboardModifiers shift);
    void edtContaKeyDown(int& key, Qt::KeyboardModifiers shift);
    void edtClienteKeyDown(int& key, Qt::KeyboardModifiers shift);
    void edtMoedaKeyDown(int& key, Qt::KeyboardModifiers shift);
    void NumEdit1KeyDown(int& key, Qt::KeyboardModifiers shift);
    void NumEdit2KeyDown(int& key, Qt::KeyboardModifiers shift);
    void NumEdtBorderoKeyDown(int& key, Qt::KeyboardModifiers shift);
    void EDT_InstrucaoKeyDown(int& key, Qt::KeyboardModifiers shift);

    // Pickers of the code fields: each opens F_PesquisaGlobal5 over its query and, when a row
    // is chosen, stores it in the field and runs the field's exit handler.
    void btnGrupoClick(QObject* sender);
    void btnContaClick(QObject* sender);
    void btnMatrizClick(QObject* sender);
    void btnClienteClick(QObject* sender);
    void btnMoedaClick(QObject* sender);
    void b_regiaoClick(QObject* sender);
    void b_representanteClick(QObject* sender);
    void Btn_BorderoClick(QObject* sender);
    void BTN_InstrucaoClick(QObject* sender);

    // Exit handlers of the code fields: check the code, show its description, and refuse a
    // code that does not exist or that the user may not see (message, focus back, silent
    // abort).
    void edtGrupoExit(QObject* sender);
    void edtContaExit(QObject* sender);
    void edtMatrizExit(QObject* sender);
    void edtClienteExit(QObject* sender);
    void edtMoedaExit(QObject* sender);
    void NumEdit1Exit(QObject* sender);
    void NumEdit2Exit(QObject* sender);
    void NumEdtBorderoExit(QObject* sender);
    void EDT_InstrucaoExit(QObject* sender);

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void montaPainel();
    void montaOrdemTabulacao();
    void carregaEmpresas(db::Query& query, QComboBox* combo);
    [[noreturn]] void recusa(const QString& mensagem, QWidget* foco);
    int itemAgrupamento() const;
    // The report query's filters as the panel holds them.
    FiltrosRelatorio filtrosDoPainel() const;
    QString codigoETexto(framework::TNumEdit* campo, QLabel* descricao) const;
    void ligaPesquisas();
    // Reads Q_PermissaoUsuario afresh: true when the user sees only the regions linked to it.
    bool usuarioRestrito();
    // The field's value as a whole number, the way the codes enter SQL texts.
    static long long codigo(const framework::TNumEdit* campo);
    long long empresaSelecionada() const;

    // The tables the panel is built from.
    struct CampoCodigo;
    struct Origem;
    static const CampoCodigo kCamposCodigo[];
    static const Origem kOrigens[];

    // Components of the layout, each named as its object: code outside the window finds them
    // by objectName.
    QComboBox* cbxEmpresaLocal = nullptr;
    QComboBox* cbxEmpresa = nullptr;
    QCheckBox* chkVencimento = nullptr;
    TDateEdit* edtVencimentoInicial = nullptr;
    TDateEdit* edtVencimentoFinal = nullptr;
    QCheckBox* cbxDataBase = nullptr;
    TDateEdit* edtDataBase = nullptr;
    framework::TNumEdit* NumEdit1 = nullptr;
    QToolButton* b_regiao = nullptr;
    QLabel* Label5 = nullptr;
    framework::TNumEdit* NumEdit2 = nullptr;
    QToolButton* b_representante = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label3 = nullptr;
    framework::TNumEdit* edtGrupo = nullptr;
    QToolButton* btnGrupo = nullptr;
    QLabel* txtGrupo = nullptr;
    QLabel* Label4 = nullptr;
    framework::TNumEdit* edtConta = nullptr;
    QToolButton* btnConta = nullptr;
    QLabel* txtConta = nullptr;
    framework::TNumEdit* edtMatriz = nullptr;
    QToolButton* btnMatriz = nullptr;
    QLabel* txtMatriz = nullptr;
    framework::TNumEdit* edtCliente = nullptr;
    QToolButton* btnCliente = nullptr;
    QLabel* txtCliente = nullptr;
    framework::TNumEdit* edtMoeda = nullptr;
    QToolButton* btnMoeda = nullptr;
    QLabel* lblDescMoeda = nullptr;
    framework::TNumEdit* NumEdtBordero = nullptr;
    QToolButton* Btn_Bordero = nullptr;
    QLabel* lblBordero = nullptr;
    QGroupBox* gprOrigem = nullptr;
    QCheckBox* chkOrigemAdiantamento = nullptr;
    QCheckBox* chkOrigemContrato = nullptr;
    QCheckBox* chkOrigemConversao = nullptr;
    QCheckBox* chkOrigemDiversos = nullptr;
    QCheckBox* chkOrigemFaturamento = nullptr;
    QCheckBox* chkOrigemPrevisoes = nullptr;
    QCheckBox* chkImprimirCheque = nullptr;
    QCheckBox* ChkBxTituloBordero = nullptr;
    QCheckBox* CHK_ImprimirDados = nullptr;
    QGroupBox* GRB_ImprimirHistorico = nullptr;
    QRadioButton* RDB_Historico = nullptr;
    QRadioButton* RDB_Instrucao = nullptr;
    framework::TNumEdit* EDT_Instrucao = nullptr;
    QToolButton* BTN_Instrucao = nullptr;
    QLabel* LBL_Instrucao = nullptr;
    QGroupBox* rdgAgrupamento = nullptr;
    QButtonGroup* rdgAgrupamentoItens = nullptr;

    std::unique_ptr<db::Query> qryRelatorio_;
    std::unique_ptr<db::Query> qryCifras_;
    std::unique_ptr<db::Query> Q_Empresa_;
    std::unique_ptr<db::Query> Q_EmpresaLocal_;
    std::unique_ptr<db::Query> Q_PermissaoUsuario_;
    std::unique_ptr<RelatorioPendentesReceber> relatorio_;

    QString EmpresaSelecionada_;
    QString DocumentoMatriz_;
    QString RotuloDocumento_;
};

} // namespace pendrec::pendentes
