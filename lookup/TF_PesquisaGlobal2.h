#pragma once

#include "lookup/pgStyle.h"
#include "platform/forms/Form.h"
#include "platform/variant/Variant.h"

#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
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

// The search dialog variant with its search button in the search panel: the same wrapped query,
// filter and title ordering as TF_PesquisaGlobal5, without an initial ordering, ROWID hiding or
// the single-row rule. Enter anywhere in the search panel searches and moves on to the grid.
class TF_PesquisaGlobal2 : public pendrec::forms::Form {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* owner = nullptr);
    ~TF_PesquisaGlobal2() override;

    pendrec::Variant Open(const QString& SQL, int ResultField, int DefaultField,
                          int DefaultOperator, pgStyle Style);
    static QString Predicado(const QString& operador, const QString& valor);

    pendrec::db::Query& Query() { return *Query_; }
    pendrec::forms::DBGrid* DBGrid1() const { return DBGrid1_; }

    virtual void B_OKClick();
    virtual void B_CancelaClick();
    virtual void B_PesquisaClick();
    virtual void DBGrid1DblClick();
    virtual void DBGrid1TitleClick(int column);
    virtual void Pesquisar1Click();
    virtual void OK1Click();
    virtual void Cancela1Click();
    virtual void Localizar1Click();

protected:
    void FormShow() override;
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;

private:
    std::unique_ptr<pendrec::db::Query> Query_;
    QWidget* Panel1_;
    QComboBox* ComboBox1_;
    QComboBox* ComboBox2_;
    QLineEdit* Word_Search_;
    QPushButton* B_Pesquisa_;
    QRadioButton* RadioMaiuscula_;
    QRadioButton* RadioMinuscula_;
    QRadioButton* RadioIdentico_;
    pendrec::forms::DBGrid* DBGrid1_;
    QToolButton* B_OK_;
    QToolButton* B_Cancela_;
    QMenu* PopupMenu1_;
    QMenu* PopupMenu2_;
    QAction* Pesquisar1_;
    QAction* OK1_;
    QAction* Cancela1_;
    QAction* Localizar1_;
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;

} // namespace pendrec::lookup
