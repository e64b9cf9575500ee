#pragma once

#include "lookup/SearchDialog.h"
#include "lookup/SearchWidgets.h"
#include "lookup/pgStyle.h"
#include "platform/variant/Variant.h"

class QPushButton;
class QWidget;

namespace pendrec::forms {
class DBGrid;
}

namespace pendrec::lookup {

// The search dialog variant with its search button in the search panel: the same wrapped query,
// filter and title ordering as TF_PesquisaGlobal5, without an initial ordering, ROWID hiding or
// the single-row rule. Enter anywhere in the search panel searches and moves on to the grid.
class TF_PesquisaGlobal2 : public SearchDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* owner = nullptr);

    pendrec::Variant Open(const QString& SQL, int ResultField, int DefaultField,
                          int DefaultOperator, pgStyle Style);
    static QString Predicado(const QString& operador, const QString& valor);

    pendrec::forms::DBGrid* DBGrid1() const { return grid(); }

    virtual void B_PesquisaClick();
    virtual void DBGrid1DblClick();
    virtual void DBGrid1TitleClick(int column);
    void Pesquisar1Click() override;
    virtual void Localizar1Click();

protected:
    void FormShow() override;
    bool enterSearches() const override;
    void searchByEnter() override;

private:
    QWidget* Panel1_;
    SearchWidgets::SearchFields search_;
    QPushButton* B_Pesquisa_;
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;

} // namespace pendrec::lookup
