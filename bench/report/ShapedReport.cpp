/*
 * Builds the whole receivables report in code, band by band, and hands it to the caller ready to
 * print. Small helpers add captions, rules and total rows to a band, while a table of columns
 * drives both the headings in the page header and the fields in the detail band, which keeps the
 * two aligned. Positions are in millimetres from the left and top of the band. Some captions and
 * the visibility of the foreign currency rows are settled only while printing, by handlers that
 * find or hold components made here. Component names therefore matter, because several labels are
 * looked up by name after the helpers create them.
 */
#include "ShapedReport.h"

#include "platform/report/model/Band.h"
#include "platform/report/model/Calc.h"
#include "platform/report/model/CheckMark.h"
#include "platform/report/model/DBText.h"
#include "platform/report/model/Group.h"
#include "platform/report/model/Image.h"
#include "platform/report/model/Label.h"
#include "platform/report/model/Line.h"
#include "platform/report/model/Shape.h"
#include "platform/report/model/SystemVariable.h"

#include <QPainter>

using namespace pendrec::report;

namespace {

const QString kArial = QStringLiteral("Arial");
// Two sections, positive then negative: a negative amount prints in brackets instead of with a
// minus sign.
const QString kMoney = QStringLiteral("#,0.00;(#,0.00)");

// One detail column. The left edge and width serve both the heading and the field, right selects
// right alignment for both, and an empty format leaves the value without a display format.
struct Column {
    const char* heading;
    const char* field;
    double left, width;
    bool right;
    const char* format;
};

// Ordered left to right. The last column ends at 254.5 + 29.8 = 284.3 mm, which is the width of A4
// landscape less the two side margins (297 - 2 x 6.35), so widening one column means moving or
// narrowing others.
const Column kColumns[] = {
    {"Emp.", "CODIGO_EMPRESA", 1.3, 6.1, false, ""},
    {"Local", "CODIGO_EMPRESA_LOCAL", 7.7, 7.1, true, ""},
    {"Emissão", "DATA_EMISSAO", 15.6, 13.5, false, "dd/mm/yyyy"},
    {"Vencimento", "DATA_VENCIMENTO", 29.9, 14.6, false, "dd/mm/yyyy"},
    {"Prazo", "PRAZO", 44.7, 7.4, true, "#,0;(#,0)"},
    {"", "CIFRA2", 52.7, 4.8, true, ""},
    {"Valor Bruto", "VALOR_BRUTO", 58.2, 17.7, true, "#,0.00;(#,0.00)"},
    {"Acréscimo", "ACRESCIMO", 76.2, 14.0, true, "#,0.00;(#,0.00)"},
    {"Desconto", "DESCONTO", 90.7, 12.7, true, "#,0.00;(#,0.00)"},
    {"Líquido", "LIQUIDO", 105.8, 12.2, true, "#,0.00;(#,0.00)"},
    {"Líquido Atualizado", "LIQUIDO_ATUALIZADO", 119.9, 19.8, true, "#,0.00;(#,0.00)"},
    {"Chave", "SEQUENCIAL_TITULO_RECEBER", 140.5, 11.9, true, ""},
    {"Documento", "NUMERO_TITULO", 153.2, 17.7, true, ""},
    {"Agente", "RAZAO_SOCIAL_REPRESENTANTE", 172.0, 32.0, false, ""},
    {"Código", "CODIGO_CLIENTE", 205.1, 10.6, true, ""},
    {"Cliente", "RAZAO_SOCIAL_CLIENTE", 216.7, 36.8, false, ""},
    {"CNPJ", "CNPJ_CLIENTE", 254.5, 29.8, false, ""},
};

Label* label(Band* band, const QString& name, const QString& caption, double left, double top,
             double width, double size, bool bold = false, bool italic = false,
             Qt::Alignment align = Qt::AlignLeft) {
    auto* l = band->add<Label>(name, caption);
    l->setGeometry(left, top, width, size * 0.45);
    l->setFont(kArial, size, bold, italic);
    l->setAlignment(align);
    return l;
}

// A line component with zero height, which makes it horizontal. Note that top comes before left
// here, unlike in label().
Line* hline(Band* band, const QString& name, double top, double left, double width) {
    auto* l = band->add<Line>(name);
    l->setGeometry(left, top, width, 0);
    return l;
}

// Draws the picture in memory, so the report needs no image file. The 3:1 shape is close to the
// 42.9 x 14.8 mm box it is placed in.
QImage logo() {
    QImage img(300, 100, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the fill must come before any drawing.
    img.fill(QColor(0, 70, 140));
    QPainter p(&img);
    p.setPen(Qt::white);
    QFont f(kArial);
    // A pixel size rather than a point size keeps the text in proportion to the 100 pixel height,
    // whatever the resolution of the screen.
    f.setPixelSize(48);
    f.setBold(true);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("KOVRA"));
    return img;
}

// The three total rows of a footer or the summary; suffix names the band ("Q1", "Resumo").
void totals(Report& r, Band* band, const QString& suffix, double top1, double top2, double top3,
            bool caption, Group* group) {
    // Adds one bold calculated field. It sums and uses the money format unless told otherwise.
    auto calc = [&](const QString& name, const char* field, double left, double top, double width,
                    Calc::Function fn = Calc::Function::Sum, const QString& fmt = kMoney) {
        auto* c = band->add<Calc>(name, QLatin1String(field), fn);
        c->setGeometry(left, top, width, 3.2);
        c->setFont(kArial, 7, true);
        c->setDisplayFormat(fmt);
        // Footers pass their own group, so their totals start again with each group. The summary
        // passes null and its totals get no reset group, since they cover the whole report.
        if (group)
            c->setResetGroup(group);
        return c;
    };
    // The digit of the suffix completes the name: "Q2" gives ppLblTotalQuebra2, which
    // makeShapedReport and the handler of the second group header look up later. Auto-size matters
    // because those callers replace the caption with texts of other lengths.
    if (caption)
        label(band, QStringLiteral("ppLblTotalQuebra") + suffix.mid(1), QStringLiteral("Total"),
              1.1, top1, 40, 7, true)
            ->setAutoSize(true);
    // Terms are averaged, since a sum of them over many titles would mean nothing.
    calc(QStringLiteral("clcPrazo") + suffix, "PRAZO", 44.7, top1, 7.4, Calc::Function::Average,
         QStringLiteral("#,0;(#,0)"));
    label(band, QStringLiteral("lblCifraNacional") + suffix, QStringLiteral("R$"), 52.6, top1, 5, 7,
          true, false, Qt::AlignRight);
    calc(QStringLiteral("clcBruto") + suffix, "VALOR_BRUTO", 58.2, top1, 17.7);
    calc(QStringLiteral("clcAcrescimo") + suffix, "ACRESCIMO", 76.2, top1, 14.0);
    calc(QStringLiteral("clcDesconto") + suffix, "DESCONTO", 90.7, top1, 12.7);
    // Wider than its detail column but ending at nearly the same right edge: 98.1 + 19.8 = 117.9
    // against 105.8 + 12.2 = 118.0. Large totals get more room and still line up with the figures
    // above.
    calc(QStringLiteral("clcLiquido") + suffix, "LIQUIDO", 98.1, top1, 19.8);
    calc(QStringLiteral("clcMoedaNaciona") + suffix, "LIQUIDO_ATUALIZADO", 119.9, top1, 19.8);
    auto* s1 = label(band, QStringLiteral("lblCifraEstrangeira1") + suffix, QStringLiteral("US$"),
                     52.6, top2, 5, 7, true, false, Qt::AlignRight);
    auto* e1 = calc(QStringLiteral("clcMoedaEstrangeira1") + suffix,
                    "MOEDA_ESTRANGEIRA1_ATUALIZADO", 119.9, top2, 19.8);
    auto* s2 = label(band, QStringLiteral("lblCifraEstrangeira2") + suffix, QStringLiteral("€"),
                     52.6, top3, 5, 7, true, false, Qt::AlignRight);
    auto* e2 = calc(QStringLiteral("clcMoedaEstrangeira2") + suffix,
                    "MOEDA_ESTRANGEIRA2_ATUALIZADO", 119.9, top3, 19.8);
    // Labels and calculated fields are cast to their common base so that one list can hold them.
    // The foreign rows start hidden, and the handler below decides on them each time the band
    // prints.
    for (Component* c : {(Component*)s1, (Component*)e1, (Component*)s2, (Component*)e2})
        c->setVisible(false);
    band->setDynamicHeight(true);
    // The handler outlives this call, so it captures the component pointers by value; capturing by
    // reference would leave it with dead locals.
    band->setBeforePrint([=] {
        // The first foreign row also shows when only the second has a value, so the second never
        // stands alone below a gap. With totals 0 and 50 both rows print; with 50 and 0 only the
        // first; with 0 and 0 neither.
        const bool show1 = e1->value() > 0 || e2->value() > 0;
        const bool show2 = e2->value() > 0;
        s1->setVisible(show1);
        e1->setVisible(show1);
        s2->setVisible(show2);
        e2->setVisible(show2);
    });
    (void)r;
}

} // namespace

// The pipeline stays the caller's: it must live as long as the report reads from it. The order of
// the steps below matters where a component is looked up by name, because the call that creates it
// has to come first.
std::unique_ptr<Report> makeShapedReport(DataPipeline* pipeline) {
    auto r = std::make_unique<Report>();
    r->setName(QStringLiteral("ppRelatorio"));
    r->setOrientation(Orientation::Landscape);
    r->setPaperName(QStringLiteral("A4"));
    r->setMargins(6.35, 6.35, 6.35, 6.35);
    r->setPipeline(pipeline);
    r->setDocumentTitle(QStringLiteral("Pendentes a Receber"));
    // Read only after orientation, paper and margins are set, since the printable width depends on
    // them. The full-width rules use it.
    const double full = r->printableWidth();

    Band* h = r->pageHeader();
    h->setHeight(50);
    auto* img = h->add<Image>(QStringLiteral("ppImage2"));
    img->setGeometry(0.5, 0.3, 42.9, 14.8);
    img->setPicture(logo());
    label(h, QStringLiteral("ppLblTitulo"), QStringLiteral("Pendentes a Receber"), 232.3, 9.3, 52.1,
          14, true, false, Qt::AlignRight);
    hline(h, QStringLiteral("ppLine1"), 15.9, 0, full);
    const struct {
        const char *caption, *name, *value;
        double left, top;
    } filters[] = {
        {"Empresa Local:", "ppLblEmpresaLocal", "1 - Kovra Matriz", 23.0, 16.9},
        {"Empresa:", "ppLblEmpresa", "1 - Kovra Indústria e Comércio S/A", 23.0, 20.9},
        {"Vencimento:", "ppLabel28", "01/01/2024 a 31/12/2024", 23.0, 25.1},
        {"Data Base:", "ppLblDataBase", "31/12/2024", 23.0, 28.8},
        {"Região:", "ppLblRegiao", "0 - < Todas >", 23.0, 32.8},
        {"Agente:", "ppLblAgente", "0 - < Todos >", 23.3, 36.2},
        {"Grupo:", "ppLblGrupo", "0 - < Todos >", 23.3, 39.7},
        {"Conta Contábil:", "ppLblContaContabil", "0 - < Todas >", 137.1, 17.5},
        {"Matriz:", "ppLblMatriz", "0 - < Todos >", 137.3, 21.4},
        {"Cliente:", "ppLblCliente", "0 - < Todos >", 137.1, 25.4},
        {"Moeda:", "ppLabel26", "0 - < Todas >", 137.1, 29.6},
        {"Borderô:", "ppLblBordero", "0 - < Todos >", 137.1, 33.1},
        {"Agrupamento:", "ppLblAgrupamento", "Conta, Data e Cliente", 137.1, 36.0},
    };
    // Numbers the caption labels ppCap1, ppCap2 and so on. The value labels carry names of their
    // own from the table.
    int n = 0;
    for (const auto& f : filters) {
        // The caption box starts 22 mm left of the value and is 21.5 mm wide, so right-aligned
        // captions end 0.5 mm before it. For a value at 23.0 the caption runs from 1.0 to 22.5.
        // Texts from the tables go through fromUtf8 because they hold accented letters; the names
        // are plain ASCII.
        label(h, QStringLiteral("ppCap%1").arg(++n), QString::fromUtf8(f.caption), f.left - 22,
              f.top, 21.5, 8, false, true, Qt::AlignRight);
        label(h, QLatin1String(f.name), QString::fromUtf8(f.value), f.left, f.top, 90, 8, false,
              true);
    }
    const struct {
        const char *name, *caption;
        double left, top;
        bool checked;
    } marks[] = {
        {"ppckbAdiantamento", "Adiantamento", 114.3, 40.2, true},
        {"ppckbContrato", "Contrato", 137.3, 40.2, true},
        {"ppckbConversao", "Conversão", 160.3, 40.2, false},
        {"ppckbDiversos", "Diversos", 183.4, 40.2, true},
        {"ppckbFaturamento", "Faturamento", 206.4, 40.2, true},
        {"ppckbPrevisoes", "Previsões", 229.4, 40.2, false},
        {"myCheckImprimirCheque", "Imprimir Cheques Pré-Datados", 233.6, 17.7, true},
        {"myCheckBox1", "Imprimir Títulos Borderô", 233.6, 22.2, false},
        {"myCheckImprimirHistorio", "Imprimir Histórico", 233.6, 26.4, false},
        {"myCkB_InstrucaoCobranca", "Instrução Cobrança", 233.6, 30.7, false},
    };
    for (const auto& m : marks) {
        auto* c = h->add<CheckMark>(QLatin1String(m.name));
        c->setGeometry(m.left, m.top, 3.0, 3.0);
        c->setChecked(m.checked);
        // The box is 3 mm wide and its caption starts 4 mm from the box's left edge, which leaves
        // a 1 mm gap.
        label(h, QLatin1String(m.name) + QStringLiteral("Caption"), QString::fromUtf8(m.caption),
              m.left + 4, m.top, 40, 8, false, true);
    }
    auto* box = h->add<Shape>(QStringLiteral("ppShape1"));
    box->setGeometry(270.4, 40.0, 14.6, 5.0);
    box->setFillColor(QColor(215, 215, 215));
    box->setOutline(false);
    label(h, QStringLiteral("ppLblCodigo"), QStringLiteral("FIN076"), 271.73, 40.2, 14, 10, true);
    // This rule and the next, at 45.0 and 49.5, frame the column headings, which the loop over
    // kColumns places at 45.8 in the same band.
    hline(h, QStringLiteral("ppLine2"), 45.0, 0, full);
    hline(h, QStringLiteral("ppLine3"), 49.5, 0, full);

    Band* d = r->detail();
    d->setHeight(3.2);
    d->setDynamicHeight(true);
    int c = 0;
    for (const Column& col : kColumns) {
        // Counted before the heading test, so a column without a heading still uses up a number.
        // There is no ppHead6, and ppHead7 still sits above ppDB7.
        ++c;
        if (*col.heading)
            label(h, QStringLiteral("ppHead%1").arg(c), QString::fromUtf8(col.heading), col.left,
                  45.8, col.width, 7, true, false, col.right ? Qt::AlignRight : Qt::AlignLeft);
        // The field takes left edge, width and alignment from the same table row as its heading,
        // so a change there moves both.
        auto* t = d->add<DBText>(QStringLiteral("ppDB%1").arg(c), QLatin1String(col.field));
        t->setGeometry(col.left, 0, col.width, 3.2);
        t->setFont(kArial, 7);
        t->setAlignment(col.right ? Qt::AlignRight : Qt::AlignLeft);
        t->setDisplayFormat(QLatin1String(col.format));
    }

    // Added from the outermost level inwards: account, then emission date, then customer.
    Group* g1 = r->addGroup(QStringLiteral("ppGroup1"), QStringLiteral("QUEBRA1"));
    Group* g2 = r->addGroup(QStringLiteral("ppGroup2"), QStringLiteral("QUEBRA2"));
    Group* g3 = r->addGroup(QStringLiteral("ppGroup3"), QStringLiteral("QUEBRA3"));
    for (Group* g : {g1, g2, g3})
        g->setKeepTogether(true);
    g1->header()->setHeight(4.5);
    auto* desc = g1->header()->add<DBText>(QStringLiteral("ppDBDescricaoQuebra1"),
                                           QStringLiteral("DESCRICAO_QUEBRA1"));
    desc->setGeometry(1.6, 0.8, 152.5, 3.6);
    desc->setFont(kArial, 8, true);
    g2->header()->setName(QStringLiteral("ppGroupHeaderBand2"));
    // Puts the date of the current row into the label of this group's footer, for example "Total -
    // 15/03/2024". The label does not exist yet, as totals() adds it further down, so it is looked
    // up when the header prints. The raw pointer stays valid when the unique_ptr is returned,
    // because moving it does not move the Report.
    g2->header()->setBeforePrint([rep = r.get()] {
        auto* l = rep->component<Label>(QStringLiteral("ppLblTotalQuebra2"));
        const auto v = rep->fieldValue(QStringLiteral("DATA_EMISSAO"));
        l->setCaption(QStringLiteral("Total - ") +
                      v.toDateTime().format(QStringLiteral("dd/mm/yyyy")));
    });

    g3->footer()->setHeight(10.1);
    auto* grey = g3->footer()->add<Shape>(QStringLiteral("ppShapeQ3"));
    // The grey box runs from 44.5 to 139.8, just enough to cover the totals from the term at 44.7
    // to the updated net amount, which ends at 139.7.
    grey->setGeometry(44.5, 0, 95.3, 3.2);
    grey->setFillColor(QColor(227, 227, 227));
    grey->setOutline(false);
    totals(*r, g3->footer(), QStringLiteral("Q3"), 0, 2.9, 6.1, true, g3);
    // The innermost footer keeps its label but leaves it blank; only the figures print at this
    // level.
    r->component<Label>(QStringLiteral("ppLblTotalQuebra3"))->setCaption(QString());
    // The two outer footers share one layout, with a rule above the totals in place of the grey
    // box. The third row ends at 6.6 + 3.2 = 9.8, exactly the height of the band.
    for (auto [g, q] : {std::pair{g2, QStringLiteral("Q2")}, std::pair{g1, QStringLiteral("Q1")}}) {
        g->footer()->setHeight(9.8);
        hline(g->footer(), QStringLiteral("ppLineT") + q, 0.2, 44.5, 94.7);
        totals(*r, g->footer(), q, 0.5, 3.4, 6.6, true, g);
    }
    // Overrides the plain "Total" that totals() gave this label. Level 2 gets its caption from the
    // header handler instead, because its text changes with the date.
    r->component<Label>(QStringLiteral("ppLblTotalQuebra1"))
        ->setCaption(QStringLiteral("Total Conta Contábil"));

    Band* s = r->summary();
    s->setName(QStringLiteral("ppSummaryBand1"));
    s->setHeight(10.6);
    hline(s, QStringLiteral("ppLineS1"), 0.8, 0, full);
    // No caption and no group: these are the grand totals. The suffix keeps their component names
    // apart from those of the footers.
    totals(*r, s, QStringLiteral("Resumo"), 1.6, 4.5, 7.7, false, nullptr);

    Band* f = r->pageFooter();
    f->setName(QStringLiteral("ppFooterBand1"));
    f->setHeight(5);
    hline(f, QStringLiteral("ppLineF"), 0.3, 0, full);
    label(f, QStringLiteral("ppLblAssinatura"), QStringLiteral("Kovra ERP - Financeiro"), 1, 1, 60,
          8);
    label(f, QStringLiteral("ppLblUsuarioCap"), QStringLiteral("Usuário:"), 89.3, 1, 20, 8, false,
          false, Qt::AlignRight);
    label(f, QStringLiteral("ppLblUsuario"), QStringLiteral("KOVRA"), 110, 1, 40, 8, false, true);
    label(f, QStringLiteral("ppLblEmissao"), QStringLiteral("Emissão:"), 186.53, 1, 12, 8);
    // The date starts at 198.7, just after its caption ends at 186.53 + 12 = 198.53. Its height of
    // 3.6 is what label() would give for size 8, so both share one line.
    auto* dt = f->add<SystemVariable>(QStringLiteral("ppSystemVariable1"),
                                      SystemVariable::Type::PrintDateTime);
    dt->setGeometry(198.7, 1, 30, 3.6);
    dt->setFont(kArial, 8);
    auto* pg = f->add<SystemVariable>(QStringLiteral("ppSystemVariable2"),
                                      SystemVariable::Type::PageNoDesc);
    // Right-aligned and ending at 284.2, next to the right margin, so the text grows to the left
    // as the page numbers get longer.
    pg->setGeometry(250, 1, 34.2, 3.6);
    pg->setFont(kArial, 8);
    pg->setAlignment(Qt::AlignRight);
    return r;
}
