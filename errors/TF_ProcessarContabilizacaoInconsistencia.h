#pragma once

#include "framework/TF_Single_Form5.h"
#include "platform/db/Query.h"

#include <QString>
#include <memory>

class QLabel;
class QStandardItemModel;
class QTableView;
class QToolButton;

namespace pendrec::errors {

class RelatorioInconsistencias;

// The accounting inconsistencies that the ERP database recorded for the session's failed
// accounting check, in a grid with a row count, printable for the current company. Opened
// modally by the error window only, and released after it closes.
class TF_ProcessarContabilizacaoInconsistencia : public pendrec::framework::TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* owner = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    pendrec::db::Query& Q_Inconsistencia() { return Q_Inconsistencia_; }
    QToolButton* B_Imprime() const { return B_Imprime_; }
    RelatorioInconsistencias& relatorio() const { return *relatorio_; }

    virtual void B_ImprimeClick(QObject* sender);
    void RelatorioBeforePrint();

    // The grid footer: "Total:" and the count with the process thousands separator.
    static QString rodapeTotal(int linhas);

    QString sEmpresaContabil;
    QString sPeriodoContabil;

protected:
    void FormCreate() override;
    void FormShow() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void carregaGrade();
    void posicionaGrade();

    QToolButton* B_Imprime_;
    pendrec::db::Query Q_Inconsistencia_;
    QStandardItemModel* DS_Inconsistencia_;
    QTableView* cxGrid1_;
    QLabel* rodape_;
    std::unique_ptr<RelatorioInconsistencias> relatorio_;
};

// The window while the error window shows it; null otherwise.
extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;

} // namespace pendrec::errors
