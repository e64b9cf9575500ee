#pragma once

#include "lookup/SearchDialog.h"
#include "lookup/SearchWidgets.h"
#include "lookup/pgStyle.h"
#include "platform/variant/Variant.h"

class QLabel;
class QToolButton;
class QWidget;

namespace pendrec::forms {
class DBGrid;
}

namespace pendrec::lookup {

// The search dialog "Pesquisa " of the report's pickers: shows the rows of a caller's query,
// narrows them by a value typed for one column, reorders them by a click on a column title,
// and returns one column of the confirmed row (Null when cancelled). One instance is created
// at load and reused by every lookup; the search text and the radio buttons carry over from
// one Open to the next.
class TF_PesquisaGlobal5 : public SearchDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* owner = nullptr);

    // Shows the dialog modally over SQL and returns column ResultField (1-based over all the
    // query's columns) of the row current when the user confirmed, or Null. DefaultField and
    // DefaultOperator (1-based) preselect the search column and comparison in pgWordSearch
    // style; OrderField names a column for the first ordering (empty: none). A SQL that fails
    // to open raises its database error before the dialog shows.
    pendrec::Variant Open(const QString& SQL, int ResultField, int DefaultField,
                          int DefaultOperator, pgStyle Style, const QString& OrderField);

    static QString Predicado(const QString& operador, const QString& valor);

    // 1 after an Open in pgWordSearch style, 0 after one in pgSingle style.
    int Tag() const { return tag_; }

    pendrec::forms::DBGrid* DBGrid1() const { return grid(); }

    virtual void B_LocalizaClick();
    virtual void DBGrid1DblClick();
    virtual void DBGrid1TitleClick(int column);
    virtual void Word_SearchChange();
    virtual void QueryAfterOpen();
    void Pesquisar1Click() override;
    virtual void Localizar1Click();

protected:
    void FormShow() override;
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    bool enterSearches() const override;
    void searchByEnter() override;

private:
    QWidget* Panel1_;
    SearchWidgets::SearchFields search_;
    QLabel* L_Status_; // says when a search found nothing
    QToolButton* B_Localiza_;
    int tag_ = 0;
};

extern TF_PesquisaGlobal5* F_PesquisaGlobal5;

} // namespace pendrec::lookup
