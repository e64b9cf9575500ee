/*
 * Builds the receivables report in code and adapts it to each run. The constructor creates the
 * bands and components once, under fixed names; the later steps find them again by those names, so
 * a name is a contract between the method that creates a component and those that change it. The
 * paper setup moves what depends on the page width, the before-print handler turns the filters in
 * filtros_ into captions, marks and visible columns, and the footer handlers decide which foreign
 * currency rows appear. The filters must therefore be in place before printing starts.
 */
#include "reports/pendente_receber_v2/RelatorioPendentesReceber.h"

#include "platform/report/model/Band.h"
#include "platform/report/model/Calc.h"
#include "platform/report/model/CheckMark.h"
#include "platform/report/model/DBText.h"
#include "platform/report/model/Group.h"
#include "platform/report/model/Image.h"
#include "platform/report/model/Label.h"
#include "platform/report/model/Line.h"
#include "platform/report/model/Memo.h"
#include "platform/report/model/Report.h"
#include "platform/report/model/Shape.h"
#include "platform/report/model/SystemVariable.h"
#include "platform/report/pipeline/QueryPipeline.h"

using namespace pendrec::report;

namespace pendrec::pendentes {

namespace {

const QString kArial = QStringLiteral("Arial");
// The part after the semicolon formats negative values, which print in parentheses instead of with
// a minus sign.
const QString kFormatoMoeda = QStringLiteral("#,0.00;(#,0.00)");
const QString kFormatoPrazo = QStringLiteral("#,0;(#,0)");

// Places that depend on the paper, in inches: "Ofício" first, "A4" second.
struct Posicao {
    const char* componente;
    double oficio;
    double a4;
};
// configuraPagina applies one of the two columns to each component listed. The names must match
// those given when the header and page footer are built.
constexpr Posicao kPosicoes[] = {
    {"ppLblTitulo", 11.3854, 9.1458},           {"ppSysPagina", 13.05, 10.7674},
    {"ppLblEmissao", 8.8229, 7.3438},           {"ppSysDataHora", 9.3021, 7.8229},
    {"ppShpCodigoRelatorio", 12.9375, 10.6458}, {"ppLblCodigoRelatorio", 12.9896, 10.6979},
};

// Space between the last shown total row of the summary and the line under it.
constexpr double kFolgaLinhaResumo = 0.0417; // inches
// Room for "Página 999 de 999" left of the page number's nominal edge.
constexpr double kFolgaPagina = 25.0; // mm

// The money columns, left to right, by the right edge (mm) that their values and totals share
// with their headings. An amount prints right-aligned in a box that reaches left up to its
// neighbour column's edge less a gap, in the detail rows as in the totals; an amount still too
// wide for that box (up to 999,999,999.99 in the narrow columns) prints smaller, never cut.
enum ColunaValor { kBruto, kAcrescimo, kDesconto, kLiquido, kAtualizado };
// Indexed by ColunaValor, so its order and length must follow the enum. The values must also
// increase, because caixaValor takes each column's left limit from the entry before it.
constexpr double kBordaDireita[] = {75.9, 90.2, 103.4, 118.0, 139.7};
// Right edge of the currency symbol left of the first money column (detail and totals).
constexpr double kBordaCifra = 57.5;
constexpr double kFolgaValores = 0.5; // mm between two columns' boxes
// How far the "Líquido Atualizado" heading reaches past its column's right edge (mm).
constexpr double kAvancoLiquidoAtualizado = 1.0;

// Left edge and width of a money column's box, in millimetres.
struct Caixa {
    double left, width;
};

// The first column has no money column to its left and is limited by the currency symbol instead.
// For kAcrescimo the box starts at 75.9 + 0.5 = 76.4 and is 90.2 - 75.9 - 0.5 = 13.8 wide, so it
// ends exactly on 90.2, the column's edge.
Caixa caixaValor(ColunaValor coluna) {
    const double esquerda = coluna == kBruto ? kBordaCifra : kBordaDireita[coluna - 1];
    return {esquerda + kFolgaValores, kBordaDireita[coluna] - esquerda - kFolgaValores};
}

// The height follows from the font size: 7 points give a box of 3.15 mm, 10 points one of 4.5 mm.
// ppSummaryBand1BeforePrint relies on this height to place its closing line. The pointer is
// returned so that callers can add settings such as overflow or automatic size.
Label* label(Band* band, const QString& name, const QString& caption, double left, double top,
             double width, double pointSize, bool bold = false, bool italic = false,
             Qt::Alignment align = Qt::AlignLeft) {
    auto* l = band->add<Label>(name, caption);
    l->setFont(kArial, pointSize, bold, italic);
    l->setAlignment(align);
    l->setGeometry(left, top, width, pointSize * 0.45);
    return l;
}

// Places a field at the top of its band, 3 mm high, which fits the 3.2 mm detail row. Without a
// format argument the display format is left empty.
DBText* dbText(Band* band, const QString& name, const QString& field, double left, double width,
               bool right, const QString& format = QString()) {
    auto* t = band->add<DBText>(name, field);
    t->setFont(kArial, 7);
    t->setAlignment(right ? Qt::AlignRight : Qt::AlignLeft);
    t->setGeometry(left, 0, width, 3.0);
    t->setDisplayFormat(format);
    return t;
}

// Like dbText, but bold, right-aligned and with a top of its own, because a footer stacks up to
// three rows of totals. Unless told otherwise it sums and formats as money.
Calc* calc(Band* band, const QString& name, const QString& field, double left, double top,
           double width, Calc::Function function = Calc::Function::Sum,
           const QString& format = kFormatoMoeda) {
    auto* c = band->add<Calc>(name, field, function);
    c->setFont(kArial, 7, true);
    c->setAlignment(Qt::AlignRight);
    c->setGeometry(left, top, width, 3.0);
    c->setDisplayFormat(format);
    return c;
}

Line* line(Band* band, const QString& name, double left, double top, double width) {
    auto* l = band->add<Line>(name);
    l->setGeometry(left, top, width, 0.3);
    return l;
}

} // namespace

// The order of the steps matters: the groups exist before their footers are filled, and the paper
// setup comes last because it looks up by name components of the page header, the summary and the
// page footer. The report receives only a plain pointer to the pipeline, which this object owns.
RelatorioPendentesReceber::RelatorioPendentesReceber(pendrec::db::Query* query)
    : report_(std::make_unique<Report>()), pipeline_(std::make_unique<QueryPipeline>(query)) {
    Report& r = *report_;
    r.setName(QStringLiteral("ppRelatorio"));
    r.setDocumentTitle(QStringLiteral("Pendentes a Receber"));
    r.setPipeline(pipeline_.get());
    // The handlers below read fields through the report and run no statement: the rows can be
    // read on a thread of their own while pages are laid out.
    pipeline_->setReadAhead(true);
    // The layout is first built for this paper: 14 inches are 355.6 mm, less two margins of 6.35
    // mm leaves 342.9 mm of printable width. The fixed positions in the header and page footer are
    // the "Ofício" ones, and configuraPagina moves them for A4.
    r.setOrientation(Orientation::Landscape);
    r.setPaperName(QStringLiteral("Ofício"));
    r.setPaperWidthInches(14.0);
    r.setMargins(6.35, 6.35, 6.35, 6.35);
    r.setDeviceType(QStringLiteral("Screen"));

    r.pageHeader()->setName(QStringLiteral("ppHeaderBand1"));
    r.pageHeader()->setHeight(50.0);
    r.detail()->setName(QStringLiteral("ppDetailBand1"));
    r.detail()->setHeight(3.2);
    r.detail()->setDynamicHeight(true);
    r.summary()->setName(QStringLiteral("ppSummaryBand1"));
    r.summary()->setHeight(10.6);
    r.summary()->setDynamicHeight(true);
    r.pageFooter()->setName(QStringLiteral("ppFooterBand1"));
    r.pageFooter()->setHeight(5.0);

    const char* quebras[] = {"QUEBRA1", "QUEBRA2", "QUEBRA3"};
    // Index 0 is the outermost level. The rest of the class counts on this order: group(0) to
    // group(2) go with the name suffixes Q1 to Q3 and with the numbers 1 to 3 in band names.
    for (int i = 0; i < 3; ++i) {
        Group* g = r.addGroup(QStringLiteral("ppGroup%1").arg(i + 1), QLatin1String(quebras[i]));
        g->setKeepTogether(true);
        g->setNewPage(false);
        g->setOutline(true);
        // A reader of any page of a group sees whose rows they are.
        g->setReprintOnSubsequentPage(i == 0);
        g->header()->setName(QStringLiteral("ppGroupHeaderBand%1").arg(i + 1));
        g->footer()->setName(QStringLiteral("ppGroupFooterBand%1").arg(i + 1));
        // The foreign currency rows of a footer are shown or hidden group by group, so its height
        // cannot be fixed.
        g->footer()->setDynamicHeight(true);
    }
    // Bookmarks read like the captions the groups print: the header's description, and for the
    // date level of the account grouping its "Total - " line.
    r.group(0)->setOutlineTitle(
        [this] { return report_->fieldValue(QStringLiteral("DESCRICAO_QUEBRA1")).toString(); });
    // The grouping is read when the title is asked for, not when the report is built, so the same
    // report object can serve runs with different groupings.
    r.group(1)->setOutlineTitle([this] {
        if (filtros_.itemAgrupamento == 0)
            return QStringLiteral("Total - ") + report_->fieldValue(QStringLiteral("DATA_EMISSAO"))
                                                    .toDateTime()
                                                    .format(QStringLiteral("dd/mm/yyyy"));
        return report_->fieldValue(QStringLiteral("DESCRICAO_QUEBRA2")).toString();
    });
    r.group(2)->setOutlineTitle(
        [this] { return report_->fieldValue(QStringLiteral("DESCRICAO_QUEBRA3")).toString(); });
    r.group(0)->header()->setHeight(4.5);
    // The inner headers print nothing of their own. The one of the second level still has work to
    // do: its before-print handler prepares the caption of that level's footer.
    r.group(1)->header()->setHeight(0);
    r.group(2)->header()->setHeight(0);
    r.group(0)->footer()->setHeight(9.8);
    r.group(1)->footer()->setHeight(9.8);
    r.group(2)->footer()->setHeight(10.1);

    montaCabecalho();
    montaDetalhe();

    auto* d1 = r.group(0)->header()->add<DBText>(QStringLiteral("ppDBDescricaoQuebra1"),
                                                 QStringLiteral("DESCRICAO_QUEBRA1"));
    d1->setFont(kArial, 8, true);
    d1->setGeometry(1.6, 0.8, 152.5, 3.6);

    // The three numbers are the tops, in millimetres, of the national row and the two foreign
    // rows; the final flag gives the group footers a caption and marks the summary, which has
    // none.
    montaRodapeGrupo(r.group(0)->footer(), QStringLiteral("Q1"), 0.5, 3.4, 6.6, true);
    montaRodapeGrupo(r.group(1)->footer(), QStringLiteral("Q2"), 0.5, 3.4, 6.6, true);
    montaRodapeGrupo(r.group(2)->footer(), QStringLiteral("Q3"), 0.0, 2.9, 6.1, true);
    montaRodapeGrupo(r.summary(), QStringLiteral("Resumo"), 1.6, 4.5, 7.7, false);
    montaRodapePagina();

    // The handlers capture this, so the object must stay at the same address for as long as the
    // report can call them.
    r.setBeforePrint([this] { ppRelatorioBeforePrint(); });
    r.group(0)->header()->setBeforePrint([this] { ppGroupHeaderBand1BeforePrint(); });
    r.group(1)->header()->setBeforePrint([this] { ppGroupHeaderBand2BeforePrint(); });
    r.group(0)->footer()->setBeforePrint([this] { ppGroupFooterBand1BeforePrint(); });
    r.group(1)->footer()->setBeforePrint([this] { ppGroupFooterBand2BeforePrint(); });
    r.group(2)->footer()->setBeforePrint([this] { ppGroupFooterBand3BeforePrint(); });
    r.summary()->setBeforePrint([this] { ppSummaryBand1BeforePrint(); });

    // Leaves a new report in the A4 layout without history; a run that prints the wide detail
    // needs configuraPagina again with its own options.
    configuraPagina(false, false);
}

RelatorioPendentesReceber::~RelatorioPendentesReceber() = default;

// Every later change to the layout goes through this lookup. Several callers put the name together
// from a stem and a footer suffix, so searching the code for a full name such as "clcPrazoQ2" does
// not find all its uses.
Component* RelatorioPendentesReceber::component(const QString& name) const {
    return report_->findComponent(name);
}

// Creates the fixed parts of the page header with empty filter values and unset marks;
// ppRelatorioBeforePrint and configuraPagina fill them in. The column headings repeat the left
// edges used in montaDetalhe, so a column has to be moved in both methods.
void RelatorioPendentesReceber::montaCabecalho() {
    Band* b = report_->pageHeader();
    const double largura = report_->printableWidth();
    line(b, QStringLiteral("ppLine1"), 0, 15.9, largura);
    line(b, QStringLiteral("ppLine2"), 0, 45.0, largura);
    line(b, QStringLiteral("ppLine3"), 0, 49.5, largura);

    auto* logo = b->add<Image>(QStringLiteral("ppImage2"));
    logo->setGeometry(0.5, 0.3, 42.9, 14.8);
    // The picture fills the whole box whatever its proportions, since the aspect ratio is not
    // kept.
    logo->setStretch(true);
    logo->setMaintainAspectRatio(false);
    logo->setCenter(true);

    label(b, QStringLiteral("ppLblTitulo"), QStringLiteral("Pendentes a Receber"), 289.19, 9.3,
          52.1, 14, true, false, Qt::AlignRight);

    // The shaded box and the code label on it are separate components. Both are listed in
    // kPosicoes and must move together when the paper changes.
    auto* caixa = b->add<Shape>(QStringLiteral("ppShpCodigoRelatorio"));
    caixa->setGeometry(328.61, 40.0, 14.6, 5.0);
    caixa->setFillColor(QColor(215, 215, 215));
    caixa->setOutline(false);
    label(b, QStringLiteral("ppLblCodigoRelatorio"), QStringLiteral("FIN076"), 329.94, 40.2, 13.0,
          10, true);

    // Caption, value label, left of the value and top.
    struct Filtro {
        const char* legenda;
        const char* valor;
        double left;
        double top;
        double largura;
    };
    const Filtro filtros[] = {
        {"Empresa Local:", "ppLblEmpresaLocal", 23.0, 16.9, 88.0},
        {"Empresa:", "ppLblEmpresa", 23.0, 20.9, 88.0},
        {"Vencimento:", "ppLabel28", 23.0, 25.1, 88.0},
        {"Data Base:", "ppLblDataBase", 23.0, 28.8, 88.0},
        {"Região:", "ppLblRegiao", 23.0, 32.8, 88.0},
        {"Agente:", "ppLblAgente", 23.3, 36.2, 88.0},
        {"Grupo:", "ppLblGrupo", 23.3, 39.7, 88.0},
        {"Conta Contábil:", "ppLblContaContabil", 137.1, 17.5, 94.0},
        {"Matriz:", "ppLblMatriz", 137.3, 21.4, 94.0},
        {"Cliente:", "ppLblCliente", 137.1, 25.4, 94.0},
        {"Moeda:", "ppLabel26", 137.1, 29.6, 94.0},
        {"Borderô:", "ppLblBordero", 137.1, 33.1, 94.0},
        {"Agrupamento:", "ppLblAgrupamento", 137.1, 36.0, 94.0},
    };
    int n = 0;
    // The caption's box ends half a millimetre before its value: for a value at 23.0 it runs from
    // 1.0 to 22.5, right-aligned. Captions only get running numbers, while the values keep fixed
    // names because the before-print handler sets their text by name. The texts hold accents and
    // so are converted from UTF-8.
    for (const Filtro& f : filtros) {
        const double larguraLegenda = 22.0;
        label(b, QStringLiteral("ppLblLegenda%1").arg(++n), QString::fromUtf8(f.legenda),
              f.left - larguraLegenda, f.top, larguraLegenda - 0.5, 8, false, true, Qt::AlignRight);
        label(b, QLatin1String(f.valor), QString(), f.left, f.top, f.largura, 8, false, true);
    }

    struct Marca {
        const char* nome;
        const char* legenda;
        double left;
        double top;
    };
    const Marca marcas[] = {
        {"ppckbAdiantamento", "Adiantamento", 114.3, 40.2},
        {"ppckbContrato", "Contrato", 137.3, 40.2},
        {"ppckbConversao", "Conversão", 160.3, 40.2},
        {"ppckbDiversos", "Diversos", 183.4, 40.2},
        {"ppckbFaturamento", "Faturamento", 206.4, 40.2},
        {"ppckbPrevisoes", "Previsões", 229.4, 40.2},
        {"myCheckImprimirCheque", "Imprimir Cheques Pré-Datados", 233.6, 17.7},
        {"myCheckBox1", "Imprimir Títulos Borderô", 233.6, 22.2},
        {"myCheckImprimirHistorio", "Imprimir Histórico", 233.6, 26.4},
        {"myCkB_InstrucaoCobranca", "Instrução Cobrança", 233.6, 30.7},
    };
    // The legend starts 0.8 mm after the 3 mm mark, so a mark at 114.3 has its text at 118.1. The
    // marks are set by ppRelatorioBeforePrint, except the one for the history, which
    // configuraPagina sets.
    for (const Marca& m : marcas) {
        auto* c = b->add<CheckMark>(QLatin1String(m.nome));
        c->setGeometry(m.left, m.top, 3.0, 3.0);
        label(b, QLatin1String(m.nome) + QStringLiteral("Legenda"), QString::fromUtf8(m.legenda),
              m.left + 3.8, m.top, 45.0, 8, false, true);
    }

    struct Titulo {
        const char* nome;
        const char* legenda;
        double left;
        double largura;
        bool direita;
    };
    // The history heading and the two headings for the collection instruction start at the same
    // place, 286.0. They are alternatives, and ppRelatorioBeforePrint makes sure that only one of
    // the two sets is visible.
    const Titulo titulos[] = {
        {"ppLblEmp", "Emp.", 1.3, 6.1, false},
        {"ppLblLocal", "Local", 7.7, 7.1, true},
        {"ppLblEmissaoTitulo", "Emissão", 15.6, 13.5, false},
        {"ppLblVencimento", "Vencimento", 29.9, 14.6, false},
        {"ppLblPrazo", "Prazo", 44.7, 7.4, true},
        {"ppLblValorBruto", "Valor Bruto", 58.2, 17.7, true},
        {"ppLblAcrescimo", "Acréscimo", 76.2, 14.0, true},
        {"ppLblDesconto", "Desconto", 90.7, 12.7, true},
        {"ppLblLiquido", "Líquido", 105.8, 12.2, true},
        {"ppLblLiquidoAtualizado", "Líquido Atualizado", 119.9, 19.8, true},
        {"ppLblChave", "Chave", 140.5, 11.9, true},
        {"ppLblDocumento", "Documento", 153.2, 17.7, true},
        {"ppLblAgenteTitulo", "Agente", 172.0, 32.0, false},
        {"ppLblCodigoCliente", "Código", 205.1, 10.6, true},
        {"ppLblClienteTitulo", "Cliente", 216.7, 36.8, false},
        {"ppLblCnpj", "CNPJ", 254.5, 29.8, false},
        {"ppLblHistorico", "Histórico", 286.0, 56.1, false},
        {"ppLblCodigoInstrucao", "Código", 286.0, 9.0, true},
        {"ppLblInstrucao", "Instrução de Cobrança", 296.3, 45.2, false},
    };
    // Headings keep the edge of their column and may be wider than it.
    for (const Titulo& t : titulos)
        label(b, QLatin1String(t.nome), QString::fromUtf8(t.legenda), t.left, 45.8, t.largura, 7,
              true, false, t.direita ? Qt::AlignRight : Qt::AlignLeft)
            ->setAutoSize(true);
    // At 7 points like the others, this heading, ended on its column's edge, would touch
    // "Líquido" beside it: it reaches a millimetre past the edge instead, into the free space
    // before "Chave".
    component(QStringLiteral("ppLblLiquidoAtualizado"))->setLeft(119.9 + kAvancoLiquidoAtualizado);
}

// One row of the report. The money columns take their boxes from caixaValor, which the totals use
// as well, so that amounts and totals line up; the other columns carry their positions here.
void RelatorioPendentesReceber::montaDetalhe() {
    Band* b = report_->detail();
    const QString data = QStringLiteral("dd/mm/yyyy");
    dbText(b, QStringLiteral("ppDBCodigoEmpresa"), QStringLiteral("CODIGO_EMPRESA"), 1.3, 6.1,
           false);
    // Only the heading of this column is right-aligned; the local company's code is not.
    dbText(b, QStringLiteral("ppDBEmpresaLocal"), QStringLiteral("CODIGO_EMPRESA_LOCAL"), 7.7, 7.1,
           false);
    dbText(b, QStringLiteral("ppDBDataEmissao"), QStringLiteral("DATA_EMISSAO"), 15.6, 13.5, false,
           data);
    dbText(b, QStringLiteral("ppDBDataVencimento"), QStringLiteral("DATA_VENCIMENTO"), 29.9, 14.6,
           false, data);
    dbText(b, QStringLiteral("ppDBPrazo"), QStringLiteral("PRAZO"), 44.7, 7.4, true, kFormatoPrazo);
    // The box ends at 52.7 + 4.8 = 57.5, the edge in kBordaCifra where the space for the first
    // money column begins. A symbol too wide for it prints smaller.
    dbText(b, QStringLiteral("ppDBCifra2"), QStringLiteral("CIFRA2"), 52.7, 4.8, true)
        ->setOverflow(TextComponent::Overflow::Shrink);
    // Ties each field to its column in the enum, so the edges are written down in one place only.
    const struct {
        const char* nome;
        const char* campo;
        ColunaValor coluna;
    } valores[] = {
        {"ppDBValorBruto", "VALOR_BRUTO", kBruto},
        {"ppDBAcrescimo", "ACRESCIMO", kAcrescimo},
        {"ppDBDesconto", "DESCONTO", kDesconto},
        {"ppDBLiquido", "LIQUIDO", kLiquido},
        {"ppDBLiquidoAtualizado", "LIQUIDO_ATUALIZADO", kAtualizado},
    };
    for (const auto& v : valores) {
        const Caixa c = caixaValor(v.coluna);
        dbText(b, QLatin1String(v.nome), QLatin1String(v.campo), c.left, c.width, true,
               kFormatoMoeda)
            ->setOverflow(TextComponent::Overflow::Shrink);
    }
    dbText(b, QStringLiteral("ppDBChave"), QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), 140.5, 11.9,
           true);
    dbText(b, QStringLiteral("ppDBNumeroTitulo"), QStringLiteral("NUMERO_TITULO"), 153.2, 17.7,
           true);
    // Names longer than their column end in "…".
    dbText(b, QStringLiteral("ppDBAgente"), QStringLiteral("RAZAO_SOCIAL_REPRESENTANTE"), 172.0,
           32.0, false)
        ->setOverflow(TextComponent::Overflow::Ellipsis);
    dbText(b, QStringLiteral("ppDBCodigoCliente"), QStringLiteral("CODIGO_CLIENTE"), 205.1, 10.6,
           true);
    dbText(b, QStringLiteral("ppDBCliente"), QStringLiteral("RAZAO_SOCIAL_CLIENTE"), 216.7, 36.8,
           false)
        ->setOverflow(TextComponent::Overflow::Ellipsis);
    dbText(b, QStringLiteral("ppDBCnpj"), QStringLiteral("CNPJ_CLIENTE"), 254.5, 29.8, false);

    // The memo grows downwards with its text and the detail band grows with it. Breaking at any
    // character keeps long runs without spaces inside the column.
    auto* historico =
        b->add<Memo>(QStringLiteral("ppDBMemoHistorico"), QStringLiteral("HISTORICO"));
    historico->setFont(kArial, 7);
    historico->setGeometry(286.0, 0, 56.1, 3.0);
    historico->setStretch(true);
    historico->setWrap(Memo::Wrap::AnyCharacter);

    // Code and description of the instruction use the space of the history memo, so they must not
    // be visible together with it.
    dbText(b, QStringLiteral("ppDBCodigoInstrucao"), QStringLiteral("CODIGO_INSTRUCAO_COBRANCA"),
           286.0, 9.0, true);
    auto* instrucao = b->add<Memo>(QStringLiteral("ppDBMemoInstrucao"),
                                   QStringLiteral("DESCRICAO_INSTRUCAO_COBRANCA"));
    instrucao->setFont(kArial, 7);
    instrucao->setGeometry(296.3, 0, 45.2, 3.0);
    instrucao->setStretch(true);
}

// Fills one footer with a national row and two foreign rows. The suffix s is added to each
// component's name, which lets the same set exist in four bands and lets the setters,
// mostraLinhasEstrangeiras and montaDados reach the one they need. A false temLegenda means the
// summary.
void RelatorioPendentesReceber::montaRodapeGrupo(Band* b, const QString& s, double topNacional,
                                                 double topE1, double topE2, bool temLegenda) {
    // Each total sits under its detail column, in the same box as the column's values.
    constexpr double kPrazo = 44.7, kLarguraPrazo = 7.4;
    constexpr double kCifra = 52.6, kLarguraCifra = kBordaCifra - kCifra;
    constexpr double kFaixa = 44.5; // left edge of the totals' box and line
    const bool resumo = !temLegenda;
    if (resumo) {
        line(b, QStringLiteral("ppLineResumo1"), 0, 0.8, report_->printableWidth());
        // Only a starting position: ppSummaryBand1BeforePrint moves this line up or down to sit
        // under the last visible row.
        line(b, QStringLiteral("ppLineResumo2"), 0, topE2 + 4.0, report_->printableWidth());
    } else if (s == QLatin1String("Q3")) {
        auto* caixa = b->add<Shape>(QStringLiteral("ppShpTotal") + s);
        // The box runs from 44.5 to 139.8, just past the right edge of the last money column at
        // 139.7, so it backs the whole row of totals.
        caixa->setGeometry(kFaixa, topNacional, 95.3, 3.2);
        caixa->setFillColor(QColor(227, 227, 227)); // the light 3-D colour
        caixa->setOutline(false);
    } else {
        line(b, QStringLiteral("ppLineTotal") + s, kFaixa, 0.2, 94.7);
    }
    if (temLegenda) {
        // The suffix loses its "Q" here: "Q2" gives "ppLblTotalQuebra2", the name under which the
        // before-print handlers look for the caption.
        auto* legenda = label(b, QStringLiteral("ppLblTotalQuebra") + s.mid(1),
                              QStringLiteral("Total"), 1.1, topNacional, 20.0, 7, true);
        legenda->setAutoSize(true);
    }
    // Symbol labels sit 0.3 mm above the sums of the foreign rows.
    const double deslocamento = resumo ? 0.0 : 0.3;
    // The term is averaged over the rows, not summed like the amounts beside it.
    calc(b, QStringLiteral("clcPrazo") + s, QStringLiteral("PRAZO"), kPrazo, topNacional,
         kLarguraPrazo, Calc::Function::Average, kFormatoPrazo)
        ->setOverflow(TextComponent::Overflow::Shrink);
    // Puts a sum in the box of its detail column. A total can have more digits than the values
    // above it, so it may shrink to fit.
    const auto soma = [&](const QString& nome, const char* campo, ColunaValor coluna, double top) {
        const Caixa c = caixaValor(coluna);
        auto* total = calc(b, nome + s, QLatin1String(campo), c.left, top, c.width);
        total->setOverflow(TextComponent::Overflow::Shrink);
        return total;
    };
    // The "$$" caption stays until one of the setCifra methods replaces it.
    const auto cifra = [&](const QString& nome, double top) {
        auto* l = label(b, nome + s, QStringLiteral("$$"), kCifra, top, kLarguraCifra, 7, true,
                        false, Qt::AlignRight);
        l->setOverflow(TextComponent::Overflow::Shrink); // "EUR" in bold is wider than the column
        return l;
    };
    // The national row sums fields of its own, not the ones that the detail prints. It covers all
    // five money columns, while each foreign row has a sum for the updated value only.
    cifra(QStringLiteral("lblCifraNacional"), topNacional);
    soma(QStringLiteral("clcValorBruto"), "VALOR_BRUTO_MOEDA_NACIONAL", kBruto, topNacional);
    soma(QStringLiteral("clcAcrescimo"), "ACRESCIMO_MOEDA_NACIONAL", kAcrescimo, topNacional);
    soma(QStringLiteral("clcDesconto"), "DESCONTO_MOEDA_NACIONAL", kDesconto, topNacional);
    soma(QStringLiteral("clcMoedaNacionalLiquido"), "MOEDA_NACIONAL_LIQUIDO", kLiquido,
         topNacional);
    soma(QStringLiteral("clcMoedaNaciona"), "MOEDA_NACIONAL_ATUALIZADO", kAtualizado, topNacional);

    auto* e1 = cifra(QStringLiteral("lblCifraEstrangeira1"), topE1);
    auto* c1 = soma(QStringLiteral("clcMoedaEstrangeira1"), "MOEDA_ESTRANGEIRA1_ATUALIZADO",
                    kAtualizado, topE1 + deslocamento);
    auto* e2 = cifra(QStringLiteral("lblCifraEstrangeira2"), topE2);
    auto* c2 = soma(QStringLiteral("clcMoedaEstrangeira2"), "MOEDA_ESTRANGEIRA2_ATUALIZADO",
                    kAtualizado, topE2 + deslocamento);
    // The foreign rows start hidden and appear only when mostraLinhasEstrangeiras finds a sum to
    // show. The casts give the list a single element type, since labels and sums are different
    // classes.
    for (Component* c : {static_cast<Component*>(e1), static_cast<Component*>(c1),
                         static_cast<Component*>(e2), static_cast<Component*>(c2)})
        c->setVisible(false);
}

// The positions on the right are those for "Ofício"; configuraPagina replaces them through
// kPosicoes. The user's name is not a filter but a field of the query, printed like any other data
// field.
void RelatorioPendentesReceber::montaRodapePagina() {
    Band* b = report_->pageFooter();
    line(b, QStringLiteral("ppLineRodape"), 0, 0, report_->printableWidth());
    label(b, QStringLiteral("ppLblAssinatura"), QStringLiteral("Kovra ERP - Financeiro"), 0.5, 1.0,
          60.0, 8);
    label(b, QStringLiteral("ppLblUsuarioLegenda"), QStringLiteral("Usuário:"), 89.3, 1.0, 20.0, 8,
          false, false, Qt::AlignRight);
    auto* usuario = b->add<DBText>(QStringLiteral("ppDBUsuario"), QStringLiteral("USUARIO"));
    usuario->setFont(kArial, 8, false, true);
    usuario->setGeometry(109.8, 1.0, 60.0, 3.6);
    // This is the caption of the print time. The heading of the issue date column has a similar
    // name, ppLblEmissaoTitulo, and does not move with the paper.
    label(b, QStringLiteral("ppLblEmissao"), QStringLiteral("Emissão:"), 224.10, 1.0, 12.0, 8);
    auto* dataHora = b->add<SystemVariable>(QStringLiteral("ppSysDataHora"),
                                            SystemVariable::Type::PrintDateTime);
    dataHora->setFont(kArial, 8);
    // In this format "nn" stands for the minutes, as "mm" is taken by the month.
    dataHora->setDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
    dataHora->setGeometry(236.27, 1.0, 30.0, 3.6);
    auto* pagina =
        b->add<SystemVariable>(QStringLiteral("ppSysPagina"), SystemVariable::Type::PageNoDesc);
    pagina->setFont(kArial, 8);
    pagina->setAlignment(Qt::AlignRight);
    pagina->setGeometry(331.47, 1.0, 11.43, 3.6);
}

// Chooses the wide paper when the detail data is to be printed and A4 otherwise, then moves
// whatever depends on the width. It can be called repeatedly: every position is set afresh from
// kPosicoes before it is adjusted, so nothing adds up from one call to the next.
void RelatorioPendentesReceber::configuraPagina(bool imprimirDados, bool historico) {
    Report& r = *report_;
    r.setOrientation(Orientation::Landscape);
    if (imprimirDados) {
        r.setPaperName(QStringLiteral("Ofício"));
        r.setPaperWidthInches(14.0);
    } else {
        r.setPaperName(QStringLiteral("A4"));
    }
    // The history mark needs both options; asking for the history without the detail data leaves
    // it off.
    component<CheckMark>(QStringLiteral("myCheckImprimirHistorio"))
        ->setChecked(imprimirDados && historico);
    for (const Posicao& p : kPosicoes)
        component(QLatin1String(p.componente))->setLeftInches(imprimirDados ? p.oficio : p.a4);

    // Full-width lines and the right-aligned page number follow the printable width.
    const double largura = r.printableWidth();
    for (const char* nome :
         {"ppLine1", "ppLine2", "ppLine3", "ppLineRodape", "ppLineResumo1", "ppLineResumo2"})
        component(QLatin1String(nome))->setWidth(largura);
    // The page number is right-aligned against the margin; its box reaches further left than
    // its nominal edge because the engine cuts text that does not fit its box.
    Component* pagina = component(QStringLiteral("ppSysPagina"));
    // On "Ofício" the nominal edge is 13.05 inches, or 331.47 mm. The box then starts at 306.47
    // and is 342.9 - 306.47 = 36.43 mm wide, which keeps its right end on the margin. The width
    // has to be computed after the left edge has moved.
    pagina->setLeft(pagina->left() - kFolgaPagina);
    pagina->setWidth(largura - pagina->left());
}

// Sets the symbol in all three group footers and the summary. The suffixes must be the ones passed
// to montaRodapeGrupo in the constructor.
void RelatorioPendentesReceber::setCifraNacional(const QString& cifra) {
    for (const char* s : {"Q1", "Q2", "Q3", "Resumo"})
        component<Label>(QStringLiteral("lblCifraNacional") + QLatin1String(s))->setCaption(cifra);
}

// Changes the text only. Whether the row is seen is decided footer by footer in
// mostraLinhasEstrangeiras.
void RelatorioPendentesReceber::setCifraEstrangeira1(const QString& cifra) {
    for (const char* s : {"Q1", "Q2", "Q3", "Resumo"})
        component<Label>(QStringLiteral("lblCifraEstrangeira1") + QLatin1String(s))
            ->setCaption(cifra);
}

// Works like setCifraEstrangeira1, for the lowest of the three total rows.
void RelatorioPendentesReceber::setCifraEstrangeira2(const QString& cifra) {
    for (const char* s : {"Q1", "Q2", "Q3", "Resumo"})
        component<Label>(QStringLiteral("lblCifraEstrangeira2") + QLatin1String(s))
            ->setCaption(cifra);
}

// Brings the whole layout in line with the filters of the run. Options are set both when on and
// when off, so that nothing from an earlier run of the same report object remains. The description
// for the data output is rebuilt at the end.
void RelatorioPendentesReceber::ppRelatorioBeforePrint() {
    const FiltrosImpressos& f = filtros_;

    auto* logo = component<Image>(QStringLiteral("ppImage2"));
    // A hidden logo is not loaded and not marked as loaded, so it can still be fetched in a later
    // run that shows it.
    if (logo->visible() && !logotipoCarregado_) {
        // Marked first: a logo that fails to load is not tried again.
        logotipoCarregado_ = true;
        // A logo is not worth losing the report for: any exception from the source is swallowed
        // and the page prints with an empty picture.
        try {
            if (fonteLogotipo_)
                logo->setPicture(fonteLogotipo_());
        } catch (...) {
            logo->clear();
        }
    }

    auto setCaption = [this](const char* nome, const QString& texto) {
        component<Label>(QLatin1String(nome))->setCaption(texto);
    };
    setCaption("ppLblEmpresaLocal", f.empresaLocal);
    setCaption("ppLblEmpresa", f.empresa);
    setCaption("ppLabel28", f.vencimento);
    setCaption("ppLblDataBase", f.dataBase);
    setCaption("ppLblRegiao", f.regiao);
    setCaption("ppLblAgente", f.agente);
    setCaption("ppLblGrupo", f.grupo);
    setCaption("ppLblContaContabil", f.conta);
    setCaption("ppLblMatriz", f.matriz);
    setCaption("ppLblCliente", f.cliente);
    setCaption("ppLabel26", f.moeda);
    setCaption("ppLblAgrupamento", f.agrupamento);

    auto check = [this](const char* nome, bool on) {
        component<CheckMark>(QLatin1String(nome))->setChecked(on);
    };
    check("myCheckImprimirCheque", f.imprimirCheque);
    check("myCheckBox1", f.tituloBordero);

    Group* g3 = report_->group(2);
    // Only the account grouping uses the third level. For the other groupings its break field is
    // emptied and its bands and bookmarks are turned off; the first branch restores them all, as
    // the report object may have been used with another grouping before.
    if (f.itemAgrupamento == 0) {
        g3->setBreakField(QStringLiteral("QUEBRA3"));
        g3->setOutline(true);
        g3->header()->setVisible(true);
        g3->footer()->setVisible(true);
        setCaption("ppLblTotalQuebra1", QStringLiteral("Total Conta Contábil"));
        // Provisional text: ppGroupHeaderBand2BeforePrint adds the issue date for each group.
        setCaption("ppLblTotalQuebra2", QStringLiteral("Total - "));
    } else {
        g3->setBreakField(QString());
        g3->setOutline(false);
        g3->header()->setVisible(false);
        g3->footer()->setVisible(false);
        setCaption("ppLblTotalQuebra1", QStringLiteral("Total"));
        setCaption("ppLblTotalQuebra2", QStringLiteral("Total"));
    }
    // The innermost total has no caption; it is told apart by its shaded box.
    setCaption("ppLblTotalQuebra3", QString());

    check("ppckbAdiantamento", f.adiantamento);
    check("ppckbContrato", f.contrato);
    check("ppckbConversao", f.conversao);
    check("ppckbDiversos", f.diversos);
    check("ppckbFaturamento", f.faturamento);
    check("ppckbPrevisoes", f.previsoes);

    auto show = [this](const char* nome, bool on) {
        component(QLatin1String(nome))->setVisible(on);
    };
    show("ppLblHistorico", f.imprimirDados);
    show("ppDBMemoHistorico", f.imprimirDados);

    // The instruction columns are hidden first and shown again only if asked for, which clears the
    // state of a previous run.
    check("myCkB_InstrucaoCobranca", false);
    for (const char* nome :
         {"ppLblCodigoInstrucao", "ppDBCodigoInstrucao", "ppLblInstrucao", "ppDBMemoInstrucao"})
        show(nome, false);
    // The instruction takes precedence over the history: if both are requested, the history
    // columns are hidden again here, because the two share the same space on the page.
    if (f.instrucao) {
        for (const char* nome :
             {"ppLblCodigoInstrucao", "ppDBCodigoInstrucao", "ppLblInstrucao", "ppDBMemoInstrucao"})
            show(nome, true);
        show("ppLblHistorico", false);
        show("ppDBMemoHistorico", false);
        check("myCkB_InstrucaoCobranca", true);
    }

    // Gives the report code and its box the same "Ofício" positions that configuraPagina uses. The
    // other entries of kPosicoes are skipped and stay where that method put them.
    if (f.imprimirDados) {
        for (const Posicao& p : kPosicoes) {
            const QLatin1String nome(p.componente);
            if (nome == QLatin1String("ppShpCodigoRelatorio") ||
                nome == QLatin1String("ppLblCodigoRelatorio"))
                component(nome)->setLeftInches(p.oficio);
        }
    }

    setCaption("ppLblBordero", f.bordero);
    montaDados();
}

// Describes the report as data: its identity, the filters of the run and which components hold the
// totals. The lists are assigned whole rather than appended to, so calling it before each print
// does not pile up entries.
void RelatorioPendentesReceber::montaDados() {
    const FiltrosImpressos& f = filtros_;
    DataLayout& dados = report_->dataLayout();
    dados.id = QStringLiteral("FIN076");
    dados.title = QStringLiteral("Pendentes a Receber");
    const auto texto = [](const QString& t) { return pendrec::Variant(t); };
    const auto marca = [](bool on) { return pendrec::Variant(on); };
    // One letter per marked origin, in the fixed order of the list below and not in the order of
    // selection: contract and invoicing together give "TF". With none marked the text stays empty.
    QString origens;
    for (const auto& [letra, marcada] :
         {std::pair{'A', f.adiantamento}, std::pair{'T', f.contrato}, std::pair{'O', f.conversao},
          std::pair{'D', f.diversos}, std::pair{'F', f.faturamento}, std::pair{'P', f.previsoes}})
        if (marcada)
            origens += QLatin1Char(letra);
    dados.filters = {
        {QStringLiteral("empresa_local"), texto(f.empresaLocal)},
        {QStringLiteral("empresa"), texto(f.empresa)},
        {QStringLiteral("vencimento"), texto(f.vencimento)},
        {QStringLiteral("data_base"), texto(f.dataBase)},
        {QStringLiteral("regiao"), texto(f.regiao)},
        {QStringLiteral("agente"), texto(f.agente)},
        {QStringLiteral("grupo"), texto(f.grupo)},
        {QStringLiteral("conta_contabil"), texto(f.conta)},
        {QStringLiteral("matriz"), texto(f.matriz)},
        {QStringLiteral("cliente"), texto(f.cliente)},
        {QStringLiteral("moeda"), texto(f.moeda)},
        {QStringLiteral("bordero"), texto(f.bordero)},
        {QStringLiteral("agrupamento"), texto(f.agrupamento)},
        {QStringLiteral("origens"), texto(origens)},
        {QStringLiteral("imprimir_cheques"), marca(f.imprimirCheque)},
        {QStringLiteral("titulos_bordero"), marca(f.tituloBordero)},
        {QStringLiteral("imprimir_dados"), marca(f.imprimirDados)},
        {QStringLiteral("historico"), marca(f.imprimirDados && f.historico)},
        {QStringLiteral("instrucao_cobranca"), marca(f.instrucao)},
    };
    // The totals rows of a footer, by the suffix of its components' names.
    const auto totais = [this](const QString& s) {
        // The totals are given by component name, so these strings must equal the names built in
        // montaRodapeGrupo, including the odd spelling "clcMoedaNaciona". The national currency
        // comes first and is present in every run.
        std::vector<DataLayout::Currency> moedas;
        moedas.push_back(
            {QStringLiteral("nacional"),
             QStringLiteral("lblCifraNacional") + s,
             {{QStringLiteral("valor_bruto"), QStringLiteral("clcValorBruto") + s},
              {QStringLiteral("acrescimo"), QStringLiteral("clcAcrescimo") + s},
              {QStringLiteral("desconto"), QStringLiteral("clcDesconto") + s},
              {QStringLiteral("liquido"), QStringLiteral("clcMoedaNacionalLiquido") + s},
              {QStringLiteral("liquido_atualizado"), QStringLiteral("clcMoedaNaciona") + s},
              {QStringLiteral("prazo_medio"), QStringLiteral("clcPrazo") + s}}});
        // Whether a foreign currency is listed depends on the flag for the run, not on the sums,
        // so it can be listed even where its printed row is hidden.
        if (estrangeira1_)
            moedas.push_back({QStringLiteral("estrangeira1"),
                              QStringLiteral("lblCifraEstrangeira1") + s,
                              {{QStringLiteral("liquido_atualizado"),
                                QStringLiteral("clcMoedaEstrangeira1") + s}}});
        if (estrangeira2_)
            moedas.push_back({QStringLiteral("estrangeira2"),
                              QStringLiteral("lblCifraEstrangeira2") + s,
                              {{QStringLiteral("liquido_atualizado"),
                                QStringLiteral("clcMoedaEstrangeira2") + s}}});
        return moedas;
    };
    // The entries follow the order of the report's groups, outermost first.
    dados.groupTotals = {totais(QStringLiteral("Q1")), totais(QStringLiteral("Q2")),
                         totais(QStringLiteral("Q3"))};
    dados.reportTotals = totais(QStringLiteral("Resumo"));
}

// When the header is repeated on a following page its description gets a suffix. The empty string
// in the other case matters too, as it removes the suffix left by the previous group.
void RelatorioPendentesReceber::ppGroupHeaderBand1BeforePrint() {
    component<DBText>(QStringLiteral("ppDBDescricaoQuebra1"))
        ->setSuffix(report_->reprinting() ? QStringLiteral(" (continuação)") : QString());
}

// Runs at the start of a second-level group but sets the caption of that group's footer, so the
// text is ready by the time the total prints. In the account grouping an issue date of 5 March
// 2024 gives "Total - 05/03/2024"; in the others the caption is emptied.
void RelatorioPendentesReceber::ppGroupHeaderBand2BeforePrint() {
    auto* legenda = component<Label>(QStringLiteral("ppLblTotalQuebra2"));
    if (filtros_.itemAgrupamento == 0) {
        // The engine reads ahead of the row it prints: the band's own row is the one to use.
        const pendrec::Variant emissao = report_->fieldValue(QStringLiteral("DATA_EMISSAO"));
        legenda->setCaption(QStringLiteral("Total - ") +
                            emissao.toDateTime().format(QStringLiteral("dd/mm/yyyy")));
    } else {
        legenda->setCaption(QString());
    }
}

// The first foreign row also appears when only the second has a sum, so the second is not left
// below a gap: with sums of 0 and 50 both rows show, with 50 and 0 only the first. The symbol and
// its sum are switched together.
void RelatorioPendentesReceber::mostraLinhasEstrangeiras(const QString& s) {
    const double e1 = component<Calc>(QStringLiteral("clcMoedaEstrangeira1") + s)->value();
    const double e2 = component<Calc>(QStringLiteral("clcMoedaEstrangeira2") + s)->value();
    const bool primeira = e1 > 0 || e2 > 0;
    const bool segunda = e2 > 0;
    component(QStringLiteral("lblCifraEstrangeira1") + s)->setVisible(primeira);
    component(QStringLiteral("clcMoedaEstrangeira1") + s)->setVisible(primeira);
    component(QStringLiteral("lblCifraEstrangeira2") + s)->setVisible(segunda);
    component(QStringLiteral("clcMoedaEstrangeira2") + s)->setVisible(segunda);
}

// The three group footers differ only in the suffix, which must be that of the band being printed;
// its sums are read just before it prints, when they cover the group.
void RelatorioPendentesReceber::ppGroupFooterBand1BeforePrint() {
    mostraLinhasEstrangeiras(QStringLiteral("Q1"));
}

void RelatorioPendentesReceber::ppGroupFooterBand2BeforePrint() {
    mostraLinhasEstrangeiras(QStringLiteral("Q2"));
}

void RelatorioPendentesReceber::ppGroupFooterBand3BeforePrint() {
    mostraLinhasEstrangeiras(QStringLiteral("Q3"));
}

// Shows the foreign rows first, then puts the closing line under the last row that is visible.
void RelatorioPendentesReceber::ppSummaryBand1BeforePrint() {
    const QString s = QStringLiteral("Resumo");
    mostraLinhasEstrangeiras(s);
    const double e1 = component<Calc>(QStringLiteral("clcMoedaEstrangeira1Resumo"))->value();
    const double e2 = component<Calc>(QStringLiteral("clcMoedaEstrangeira2Resumo"))->value();
    Component* linha = component(QStringLiteral("ppLineResumo2"));
    // Measures from the symbol label of a row, in inches. For the national row the top is 1.6 mm
    // and the height 3.15 mm; with the gap of about 1.06 mm the line lands near 5.8 mm.
    auto abaixoDe = [&](const char* nome) {
        linha->setTopInches(component(QLatin1String(nome))->topInches() +
                            component(QLatin1String(nome))->heightInches() + kFolgaLinhaResumo);
    };
    // The calls go from the top row to the bottom one and each overrides the last, so the lowest
    // row with a sum decides. If only the second currency has one, the line still ends up under
    // the second row.
    abaixoDe("lblCifraNacionalResumo");
    if (e1 > 0)
        abaixoDe("lblCifraEstrangeira1Resumo");
    if (e2 > 0)
        abaixoDe("lblCifraEstrangeira2Resumo");
}

} // namespace pendrec::pendentes
