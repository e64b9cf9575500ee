/*
 * Builds a printed list in code. The constructor makes the report and its pipeline, sets paper and
 * band sizes, then fills the header, detail and footer bands. One column table drives both the
 * headings and the detail row, so the two stay aligned. The header starts with placeholder
 * captions, which preencheCabecalho later replaces by looking the labels up by name.
 */
#include "errors/RelatorioInconsistencias.h"

#include "platform/report/model/Band.h"
#include "platform/report/model/DBText.h"
#include "platform/report/model/Label.h"
#include "platform/report/model/Line.h"
#include "platform/report/model/Memo.h"
#include "platform/report/model/Report.h"
#include "platform/report/model/SystemVariable.h"
#include "platform/report/pipeline/QueryPipeline.h"

namespace pendrec::errors {

using namespace pendrec::report;

namespace {

const QString kArial = QStringLiteral("Arial");

// Columns shared by the headings and the detail row, in millimetres from the left margin.
struct Coluna {
    // Heading text; it can hold accents, so it is read as UTF-8.
    const char* titulo;
    // Field of the query, and also the end of the detail component's name, as in ppDBDATA.
    const char* campo;
    double left;
    double largura;
    bool direita;
};
// Neighbouring boxes must not overlap: Chave ends at 36.0 + 16.0 = 52.0 and Espécie starts at
// 55.0. The last column ends at 121.0 + 76.3 = 197.3, in line with the page number box in the
// footer, which ends at 197.0.
constexpr Coluna kColunas[] = {
    {"Empresa", "CODIGO_EMPRESA", 0.0, 14.0, true},
    {"Data", "DATA", 17.0, 18.0, false},
    {"Chave", "CHAVE", 36.0, 16.0, true},
    {"Espécie", "ESPECIE", 55.0, 37.0, false},
    {"Documento", "DOCUMENTO", 94.0, 26.0, false},
    {"Descrição", "DESCRICAO_ERRO", 121.0, 76.3, false},
};

// The box height follows the font: 8 points give 8 * 0.45 = 3.6 mm, 14 points give 6.3 mm.
Label* label(Band* band, const QString& name, const QString& caption, double left, double top,
             double width, double pointSize, Qt::Alignment align = Qt::AlignLeft) {
    auto* l = band->add<Label>(name, caption);
    l->setFont(kArial, pointSize);
    l->setAlignment(align);
    l->setGeometry(left, top, width, pointSize * 0.45);
    return l;
}

void linha(Band* band, const QString& name, double top, double width) {
    auto* l = band->add<Line>(name);
    l->setGeometry(0, top, width, 0.3);
}

} // namespace

RelatorioInconsistencias::RelatorioInconsistencias(pendrec::db::Query* query)
    : report_(std::make_unique<Report>()), Q_Relatorio_(std::make_unique<QueryPipeline>(query)) {
    Report& r = *report_;
    r.setName(QStringLiteral("Relatorio"));
    r.setDocumentTitle(QStringLiteral("Relação Inconsistências Contabilização"));
    r.setPipeline(Q_Relatorio_.get());
    r.setPaperName(QStringLiteral("A4"));
    r.setOrientation(Orientation::Portrait);
    r.setPaperWidth(210.079);
    r.setPaperHeight(296.863);
    r.setMargins(6.35, 6.35, 6.35, 19.05);

    r.pageHeader()->setName(QStringLiteral("ppHeaderBand1"));
    // Must hold the whole heading: its last rule starts at 37.2 and is 0.3 thick, so it ends at
    // 37.5.
    r.pageHeader()->setHeight(38.1);
    r.detail()->setName(QStringLiteral("ppDetailBand1"));
    r.detail()->setHeight(4.2);
    // The detail boxes end at 0.4 + 3.6 = 4.0, inside the 4.2 set above; a longer description
    // needs the band to grow.
    r.detail()->setDynamicHeight(true);
    r.pageFooter()->setName(QStringLiteral("ppFooterBand1"));
    r.pageFooter()->setHeight(7.0);

    montaCabecalho();
    montaDetalhe();
    montaRodape();
}

// Defined here because the header only forward-declares Report and QueryPipeline, and unique_ptr
// needs the full types to delete them.
RelatorioInconsistencias::~RelatorioInconsistencias() = default;

// Finds the labels by the names montaCabecalho gave them, so a rename must be made in both places.
// Call it before printing; until then both captions show a dash.
void RelatorioInconsistencias::preencheCabecalho(const QString& empresa, const QString& periodo) {
    report_->component<Label>(QStringLiteral("pplbEmpresa"))->setCaption(empresa);
    report_->component<Label>(QStringLiteral("pplbPeriodo"))->setCaption(periodo);
}

void RelatorioInconsistencias::montaCabecalho() {
    Band* b = report_->pageHeader();
    const double largura = report_->printableWidth();
    label(b, QStringLiteral("ppLabel1"), QStringLiteral("Relação Inconsistências Contabilização"),
          99.748, 11.377, 97.102, 14, Qt::AlignRight);
    linha(b, QStringLiteral("ppLine1"), 19.0, largura);
    label(b, QStringLiteral("ppLabel2"), QStringLiteral("Empresa:"), 0.5, 21.0, 17.0, 9);
    label(b, QStringLiteral("pplbEmpresa"), QStringLiteral("-"), 18.0, 21.0, 170.0, 9);
    label(b, QStringLiteral("ppLabel3"), QStringLiteral("Período:"), 0.5, 25.5, 17.0, 9);
    label(b, QStringLiteral("pplbPeriodo"), QStringLiteral("-"), 18.0, 25.5, 170.0, 9);
    linha(b, QStringLiteral("ppLine2"), 31.0, largura);
    // Numbers the heading names from ppLbTitulo1 to ppLbTitulo6, in table order.
    int n = 0;
    // Each heading takes its column's own left edge, width and alignment, so it stands over the
    // values. The boxes end at 32.4 + 3.6 = 36.0, above the rule at 37.2.
    for (const Coluna& c : kColunas)
        label(b, QStringLiteral("ppLbTitulo%1").arg(++n), QString::fromUtf8(c.titulo), c.left, 32.4,
              c.largura, 8, c.direita ? Qt::AlignRight : Qt::AlignLeft);
    linha(b, QStringLiteral("ppLine3"), 37.2, largura);
}

void RelatorioInconsistencias::montaDetalhe() {
    Band* b = report_->detail();
    for (const Coluna& c : kColunas) {
        const QString campo = QString::fromLatin1(c.campo);
        if (campo == QLatin1String("DESCRICAO_ERRO")) {
            // The whole description, however long: the grid shows only its first characters.
            auto* memo = b->add<Memo>(QStringLiteral("ppDBMemo1"), campo);
            memo->setFont(kArial, 8);
            memo->setGeometry(c.left, 0.4, c.largura, 3.6);
            // Lets the memo grow with its text; it works together with the detail band's dynamic
            // height.
            memo->setStretch(true);
            continue;
        }
        auto* t = b->add<DBText>(QStringLiteral("ppDB") + campo, campo);
        t->setFont(kArial, 8);
        t->setAlignment(c.direita ? Qt::AlignRight : Qt::AlignLeft);
        t->setGeometry(c.left, 0.4, c.largura, 3.6);
        if (campo == QLatin1String("DATA"))
            t->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    }
}

// The date and the page number come from the print run, not from the query. Their captions are
// separate labels that end where the values begin: 120.0 + 14.0 = 134.0 for the date and 170.0 +
// 9.0 = 179.0 for the page.
void RelatorioInconsistencias::montaRodape() {
    Band* b = report_->pageFooter();
    const double largura = report_->printableWidth();
    linha(b, QStringLiteral("ppLine4"), 0.8, largura);
    label(b, QStringLiteral("ppLbProduto"), QStringLiteral("Kovra ERP - PENDREC_V2_LIB"), 0.5, 2.0,
          80.0, 8);
    label(b, QStringLiteral("ppLbEmissao"), QStringLiteral("Emissão:"), 120.0, 2.0, 14.0, 8);
    auto* data =
        b->add<SystemVariable>(QStringLiteral("ppSysData"), SystemVariable::Type::PrintDateTime);
    // The variable carries date and time; this format prints the date only.
    data->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    data->setFont(kArial, 8);
    data->setGeometry(134.0, 2.0, 22.0, 3.6);
    label(b, QStringLiteral("ppLbPagina"), QStringLiteral("Pag.:"), 170.0, 2.0, 9.0, 8);
    auto* pagina =
        b->add<SystemVariable>(QStringLiteral("ppSysPagina"), SystemVariable::Type::PageNo);
    pagina->setFont(kArial, 8);
    pagina->setAlignment(Qt::AlignRight);
    pagina->setGeometry(179.0, 2.0, 18.0, 3.6);
}

} // namespace pendrec::errors
