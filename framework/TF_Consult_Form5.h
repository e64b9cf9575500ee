#pragma once

#include "framework/TF_Single_Form5.h"

#include <QStringList>

class QToolButton;

namespace pendrec::db {
class Query;
}
namespace pendrec::forms {
class DBGrid;
}

namespace pendrec::framework {

class PrintDialog;

// Base of the consult windows: after the divider, "&Localizar" (B_Localiza), "&Detalhes",
// "&Imprime" and the hidden "&Gráfico"; ordering of a grid's query by a click on a column
// title (CliqueTitulo). Descendants bind b_detalhe and b_imprime, and their grid's title click.
class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget* owner = nullptr);
    ~TF_Consult_Form5() override;

    QWidget* ToolButton1() const { return ToolButton1_; }
    QToolButton* B_Localiza() const { return B_Localiza_; }
    QToolButton* b_detalhe() const { return b_detalhe_; }
    QToolButton* b_imprime() const { return b_imprime_; }
    QToolButton* b_grafico() const { return b_grafico_; }
    PrintDialog* PrintDialog1() const { return PrintDialog1_; }

    // Takes the focus away from the focused control (its exit handling runs now and may end
    // the action with an error). Descendants call it first, before their search or save.
    virtual void B_LocalizaClick(QObject* sender);

    // Title click of a grid over `query`, on the column of `fieldName`: the query is reordered
    // by that column and reopened, with the hourglass shown meanwhile.
    void CliqueTitulo(db::Query& query, const QString& fieldName);
    // Title click of `grid`, on its column `column`: the grid's query is reordered by the field
    // that column shows. Nothing happens for a grid without a query or an unbound column.
    void CliqueTitulo(forms::DBGrid* grid, int column);
    // Binds the title clicks of a descendant's grid to CliqueTitulo (errors go to the
    // application's error handling).
    void bindTitleClick(forms::DBGrid* grid);

    // The query text after a title click: everything from the last "/* Clausula ORDER BY */"
    // line on is replaced (or "/* Clausula WHERE */" is added when there is none), then the
    // marker and the ORDER BY clause for the field.
    static QStringList ordenaPorColuna(QStringList lines, const QString& fieldName);

private:
    QWidget* ToolButton1_;
    QToolButton* B_Localiza_;
    QToolButton* b_detalhe_;
    QToolButton* b_imprime_;
    QToolButton* b_grafico_;
    PrintDialog* PrintDialog1_;
};

} // namespace pendrec::framework
