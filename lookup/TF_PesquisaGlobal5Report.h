#pragma once

#include "lookup/SearchDialog.h"
#include "lookup/SearchWidgets.h"
#include "lookup/TParametrosPesquisa.h"

#include <QStringList>
#include <memory>

class QCheckBox;
class QHBoxLayout;
class QToolButton;
class QWidget;

namespace pendrec::forms {
class DBGrid;
}

namespace pendrec::lookup {

// The search dialog made for report filters: optionally lets the user tick several rows and
// restricts them to active or inactive records through a status column. The caller fills
// parametrosPesquisa before every Open; the parameters are reset after each use.
class TF_PesquisaGlobal5Report : public SearchDialog {
    Q_OBJECT
public:
    // Grid columns: the tick column, nine data columns and the hidden status column.
    static constexpr int kGridColumns = 11;
    static const QStringList kColumnNames;

    explicit TF_PesquisaGlobal5Report(QWidget* owner = nullptr);

    TParametrosPesquisa parametrosPesquisa;

    // The chosen values as texts, owned by the caller; null when cancelled or on an error
    // (which is not shown).
    std::unique_ptr<QStringList> Open();
    void MontaConsulta();
    void LimpaParametros();
    static QString Predicado(const QString& operador, const QString& valor);

    int Tag() const { return tag_; }
    pendrec::forms::DBGrid* cxGrid1DBTableView1() const { return grid(); }

    virtual void B_LocalizaClick();
    virtual void Word_SearchChange();
    virtual void chkAtivosClick();
    virtual void chkInativosClick();
    virtual void cxGrid1DBTableView1DblClick();
    virtual void b_SelecionarTodosClick();
    virtual void b_DesmarcarTodosClick();
    virtual void b_InverterSelecaoClick();
    void Pesquisar1Click() override;
    virtual void Localizar1Click();

protected:
    void FormCreate() override;
    void FormShow() override;
    bool enterSearches() const override;
    void searchByEnter() override;

private:
    enum class Tick { On, Off, Invert };
    // The layout below the search row's lists: the status check boxes at the row's end, the
    // grid with its tick column and the tick buttons under it.
    void addStatusPanel(QHBoxLayout* row);
    pendrec::forms::DBGrid* addTickGrid();
    void addTickButtons();
    // Fills the search list with the query's fields and shows field i in grid column i (i + 1
    // without the tick column), the status field also in the hidden last column; the status
    // field leaves the search list. Throws when the grid has too few columns.
    void bindColumns(bool multi);
    // Shows a data column per entry of the search list, sized to its contents when there are
    // more than three entries (SEL still counted).
    void sizeColumns(bool multi);
    // The texts a confirmed Open returns.
    std::unique_ptr<QStringList> chosenTexts(bool multi);
    void setTicks(Tick tick);
    bool statusShown() const;
    bool rowInactive(int row) const;

    QWidget* Panel1_;
    SearchWidgets::SearchFields search_;
    QWidget* pnlAtivo_;
    QCheckBox* chkAtivos_;
    QCheckBox* chkInativos_;
    QWidget* cxGrid1_;
    QWidget* pnlMultiplasSelecao_;
    QToolButton* b_SelecionarTodos_;
    QToolButton* b_DesmarcarTodos_;
    QToolButton* b_InverterSelecao_;
    QToolButton* B_Localiza_;
    int tag_ = 0;
    int statusField_ = -1;
};

extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;

} // namespace pendrec::lookup
