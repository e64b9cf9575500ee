#pragma once

#include "lookup/SearchDialog.h"
#include "platform/variant/Variant.h"

#include <QList>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace pendrec::forms {
class DBGrid;
}

namespace pendrec::lookup {

// Search dialog "Pesquisa " over a query the caller writes itself: the typed value reaches the
// query only as the bound parameter WordSearch (a LIKE pattern). The caller sets the query's
// SQL, ResultField and WordSearch, then calls Open; every column of the confirmed row stays
// readable through GetResults until the next confirmation.
class TF_PesquisaGlobal : public SearchDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* owner = nullptr);

    // Column ResultField (1-based) of the confirmed row, or Null when the dialog was cancelled.
    pendrec::Variant Open();
    // Column `index` (1-based) of the last confirmed row.
    pendrec::Variant GetResults(int index) const;

    QList<pendrec::Variant> Results;
    int ResultField = 1;
    bool WordSearch = false;

    pendrec::forms::DBGrid* DBGrid1() const { return grid(); }

    // The LIKE pattern of a typed text: letters a to z upper-cased, blanks trimmed, and percent
    // signs by the chosen mode (0 "Conteúdo", 1 "Iniciado por", 2 "Finalizado por").
    static QString pattern(const QString& text, int mode);

    virtual void B_PesquisaClick();
    virtual void DBGrid1DblClick();
    virtual void DBGrid1TitleClick(int column);
    void Pesquisar1Click() override;
    virtual void Pesquisar2Click();

protected:
    void FormShow() override;
    bool enterSearches() const override;
    void searchByEnter() override;

private:
    void assignPattern();

    QWidget* Panel1_;
    QRadioButton* RadioButton1_;
    QRadioButton* RadioButton2_;
    QRadioButton* RadioButton3_;
    QLineEdit* Word_Search_;
    QPushButton* B_Pesquisa_;
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;

} // namespace pendrec::lookup
