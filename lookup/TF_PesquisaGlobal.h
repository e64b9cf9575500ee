#pragma once

#include "platform/forms/Form.h"
#include "platform/variant/Variant.h"

#include <QList>
#include <memory>

class QAction;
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

// Search dialog "Pesquisa " over a query the caller writes itself: the typed value reaches the
// query only as the bound parameter WordSearch (a LIKE pattern). The caller sets the query's
// SQL, ResultField and WordSearch, then calls Open; every column of the confirmed row stays
// readable through GetResults until the next confirmation.
class TF_PesquisaGlobal : public pendrec::forms::Form {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* owner = nullptr);
    ~TF_PesquisaGlobal() override;

    // Column ResultField (1-based) of the confirmed row, or Null when the dialog was cancelled.
    pendrec::Variant Open();
    // Column `index` (1-based) of the last confirmed row.
    pendrec::Variant GetResults(int index) const;

    QList<pendrec::Variant> Results;
    int ResultField = 1;
    bool WordSearch = false;

    pendrec::db::Query& Query() { return *Query_; }
    pendrec::forms::DBGrid* DBGrid1() const { return DBGrid1_; }

    // The LIKE pattern of a typed text: letters a to z upper-cased, blanks trimmed, and percent
    // signs by the chosen mode (0 "Conteúdo", 1 "Iniciado por", 2 "Finalizado por").
    static QString pattern(const QString& text, int mode);

    virtual void B_PesquisaClick();
    virtual void B_OKClick();
    virtual void B_CancelaClick();
    virtual void DBGrid1DblClick();
    virtual void DBGrid1TitleClick(int column);
    virtual void Pesquisar1Click();
    virtual void OK1Click();
    virtual void Cancela1Click();
    virtual void Pesquisar2Click();

protected:
    void FormShow() override;
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;

private:
    void assignPattern();

    std::unique_ptr<pendrec::db::Query> Query_;
    pendrec::forms::DBGrid* DBGrid1_;
    QWidget* Panel1_;
    QRadioButton* RadioButton1_;
    QRadioButton* RadioButton2_;
    QRadioButton* RadioButton3_;
    QLineEdit* Word_Search_;
    QPushButton* B_Pesquisa_;
    QToolButton* B_OK_;
    QToolButton* B_Cancela_;
    QMenu* PopupMenu1_;
    QMenu* PopupMenu2_;
    QAction* Pesquisar1_;
    QAction* OK1_;
    QAction* Cancela1_;
    QAction* Pesquisar2_;
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;

} // namespace pendrec::lookup
