/*
 * Adds the consult buttons to the tool bar of the single-purpose window and orders a grid's query
 * by the title clicked. A title click finds the grid's query and the column's field, rewrites the
 * ORDER BY part of the SQL text and opens the query again. Marker comments in the SQL show where
 * that part begins, so the query text itself carries the current order from one click to the next.
 */
#include "framework/TF_Consult_Form5.h"

#include "framework/ButtonClicks.h"
#include "framework/FocusExit.h"
#include "framework/PrintDialog.h"
#include "framework/ToolBar.h"
#include "platform/db/Query.h"
#include "platform/forms/CursorGuard.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/Guard.h"

#include <QToolButton>

namespace pendrec::framework {

namespace {

const QString kWhereMarker = QStringLiteral("/* Clausula WHERE */");
const QString kOrderByMarker = QStringLiteral("/* Clausula ORDER BY */");
constexpr QSize kConsultButtonSize(65, 26);

} // namespace

TF_Consult_Form5::TF_Consult_Form5(QWidget* owner) : TF_Single_Form5(owner) {
    setObjectName(QStringLiteral("F_Consult_Form5"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    B_Sair()->setToolTip(QStringLiteral("Fechar a janela"));

    QWidget* bar = ToolBar1();
    ToolButton1_ = makeDivider(bar, QStringLiteral("ToolButton1"), kConsultButtonSize.height());
    B_Localiza_ = makeToolButton(bar, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                 QStringLiteral("Localiza um registro"), kConsultButtonSize);
    b_detalhe_ =
        makeToolButton(bar, QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"),
                       QStringLiteral("Exibir detalhes do item selecionado"), kConsultButtonSize);
    b_imprime_ =
        makeToolButton(bar, QStringLiteral("b_imprime"), QStringLiteral("&Imprime"),
                       QStringLiteral("Imprimir os dados da consulta"), kConsultButtonSize);
    b_grafico_ = makeToolButton(bar, QStringLiteral("b_grafico"), QStringLiteral("&Gráfico"),
                                QStringLiteral("Exibir o gráfico da consulta"), kConsultButtonSize);
    for (QWidget* w :
         {ToolButton1_, static_cast<QWidget*>(B_Localiza_), static_cast<QWidget*>(b_detalhe_),
          static_cast<QWidget*>(b_imprime_), static_cast<QWidget*>(b_grafico_)})
        Panel_ToolBar()->addButton(w);
    b_grafico_->setVisible(false);
    PrintDialog1_ = new PrintDialog(this, QStringLiteral("PrintDialog1"));

    // Goes through the virtual method, so a descendant's override runs without binding the button
    // again.
    bindClick(B_Localiza_, [this](QObject* s) { B_LocalizaClick(s); });
}

TF_Consult_Form5::~TF_Consult_Form5() = default;

void TF_Consult_Form5::B_LocalizaClick(QObject* sender) {
    Q_UNUSED(sender);
    takeFocusAway(this);
}

QStringList TF_Consult_Form5::ordenaPorColuna(QStringList lines, const QString& fieldName) {
    // Searched from the end, so that a marker further up, as in a subquery, stays untouched.
    int last = -1;
    for (int i = int(lines.size()) - 1; i >= 0; --i) {
        if (lines.at(i).contains(kOrderByMarker)) {
            last = i;
            break;
        }
    }
    // The marker's whole line and all lines after it go, so SQL that must survive has to stand
    // before that line. A second click on the same title gives the same text again.
    if (last >= 0)
        lines.erase(lines.begin() + last, lines.end());
    else
        lines.append(kWhereMarker);
    lines.append(kOrderByMarker);
    QString quoted = fieldName;
    // A quote inside a quoted SQL name is written twice: the field a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    lines.append(QStringLiteral("ORDER BY \"%1\"").arg(quoted));
    return lines;
}

void TF_Consult_Form5::CliqueTitulo(db::Query& query, const QString& fieldName) {
    // The cursor is restored when this goes out of scope, also when the query fails to open.
    forms::CursorGuard hourglass;
    query.setSql(ordenaPorColuna(query.sql(), fieldName));
    query.open();
}

void TF_Consult_Form5::CliqueTitulo(forms::DBGrid* grid, int column) {
    db::Query* query = grid ? grid->query() : nullptr;
    const QString fieldName = grid ? grid->fieldNameOf(column) : QString();
    // An unbound column has an empty field name, which would give an invalid ORDER BY.
    if (!query || fieldName.isEmpty())
        return;
    CliqueTitulo(*query, fieldName);
}

void TF_Consult_Form5::bindTitleClick(forms::DBGrid* grid) {
    connect(grid, &forms::DBGrid::titleClicked, this,
            forms::guarded([this, grid](int column) { CliqueTitulo(grid, column); }));
}

} // namespace pendrec::framework
