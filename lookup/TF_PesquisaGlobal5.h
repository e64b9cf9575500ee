#pragma once

#include "lookup/pgStyle.h"
#include "platform/forms/Form.h"
#include "platform/variant/Variant.h"

#include <memory>

class QAction;
class QComboBox;
class QLabel;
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

// The search dialog "Pesquisa " of the report's pickers: shows the rows of a caller's query,
// narrows them by a value typed for one column, reorders them by a click on a column title,
// and returns one column of the confirmed row (Null when cancelled). One instance is created
// at load and reused by every lookup; the search text and the radio buttons carry over from
// one Open to the next.
class TF_PesquisaGlobal5 : public pendrec::forms::Form {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* owner = nullptr);
    ~TF_PesquisaGlobal5() override;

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

    pendrec::db::Query& Query() { return *Query_; }
    pendrec::forms::DBGrid* DBGrid1() const { return DBGrid1_; }

    virtual void B_OKClick();
    virtual void B_CancelaClick();
    virtual void B_LocalizaClick();
    virtual void DBGrid1DblClick();
    virtual void DBGrid1TitleClick(int column);
    virtual void Word_SearchChange();
    virtual void QueryAfterOpen();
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
    QRadioButton* RadioMaiuscula_;
    QRadioButton* RadioMinuscula_;
    QRadioButton* RadioIdentico_;
    pendrec::forms::DBGrid* DBGrid1_;
    QLabel* L_Status_; // says when a search found nothing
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
};

extern TF_PesquisaGlobal5* F_PesquisaGlobal5;

} // namespace pendrec::lookup
