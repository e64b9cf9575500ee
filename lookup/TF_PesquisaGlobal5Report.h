#pragma once

#include "lookup/TParametrosPesquisa.h"
#include "platform/forms/Form.h"

#include <QStringList>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;
class QWidget;

namespace pendrec::db {
class Query;
}
namespace pendrec::forms {
class DBGrid;
}

namespace pendrec::lookup {

// The search dialog made for report filters: optionally lets the user tick several rows and
// restricts them to active or inactive records through a status column. The caller fills
// parametrosPesquisa before every Open; the parameters are reset after each use.
class TF_PesquisaGlobal5Report : public pendrec::forms::Form {
    Q_OBJECT
public:
    // Grid columns: the tick column, nine data columns and the hidden status column.
    static constexpr int kGridColumns = 11;
    static const QStringList kColumnNames;

    explicit TF_PesquisaGlobal5Report(QWidget* owner = nullptr);
    ~TF_PesquisaGlobal5Report() override;

    TParametrosPesquisa parametrosPesquisa;

    // The chosen values as texts, owned by the caller; null when cancelled or on an error
    // (which is not shown).
    std::unique_ptr<QStringList> Open();
    void MontaConsulta();
    void LimpaParametros();
    static QString Predicado(const QString& operador, const QString& valor);

    int Tag() const { return tag_; }
    pendrec::db::Query& Query() { return *Query_; }
    pendrec::forms::DBGrid* cxGrid1DBTableView1() const { return grid_; }

    virtual void B_OKClick();
    virtual void B_CancelaClick();
    virtual void B_LocalizaClick();
    virtual void Word_SearchChange();
    virtual void chkAtivosClick();
    virtual void chkInativosClick();
    virtual void cxGrid1DBTableView1DblClick();
    virtual void b_SelecionarTodosClick();
    virtual void b_DesmarcarTodosClick();
    virtual void b_InverterSelecaoClick();
    virtual void Pesquisar1Click();
    virtual void OK1Click();
    virtual void Cancela1Click();
    virtual void Localizar1Click();

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;

private:
    enum class Tick { On, Off, Invert };
    void setTicks(Tick tick);
    bool statusShown() const;
    bool rowInactive(int row) const;

    std::unique_ptr<pendrec::db::Query> Query_;
    QWidget* Panel1_;
    QComboBox* ComboBox1_;
    QComboBox* ComboBox2_;
    QLineEdit* Word_Search_;
    QRadioButton* RadioMaiuscula_;
    QRadioButton* RadioMinuscula_;
    QRadioButton* RadioIdentico_;
    QWidget* pnlAtivo_;
    QCheckBox* chkAtivos_;
    QCheckBox* chkInativos_;
    QWidget* cxGrid1_;
    pendrec::forms::DBGrid* grid_;
    QWidget* pnlMultiplasSelecao_;
    QToolButton* b_SelecionarTodos_;
    QToolButton* b_DesmarcarTodos_;
    QToolButton* b_InverterSelecao_;
    QToolButton* B_OK_;
    QToolButton* B_Cancela_;
    QToolButton* B_Localiza_;
    QMenu* PopupMenu1_;
    QMenu* PopupMenu2_;
    QAction* Pesquisar1_;
    QAction* OK1_;
    QAction* Cancela1_;
    QAction* Localizar1_;
    int tag_ = 0;
    int statusField_ = -1;
};

extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;

} // namespace pendrec::lookup
