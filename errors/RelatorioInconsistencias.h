#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace pendrec::db {
class Query;
}
namespace pendrec::report {
class QueryPipeline;
class Report;
} // namespace pendrec::report

namespace pendrec::errors {

// The printed list of accounting inconsistencies: A4 portrait, a header with the company and
// the period, one detail row per inconsistency with its whole description, and a page footer.
// The report walks the query through its pipeline Q_Relatorio.
class RelatorioInconsistencias {
public:
    explicit RelatorioInconsistencias(pendrec::db::Query* query);
    ~RelatorioInconsistencias();
    RelatorioInconsistencias(const RelatorioInconsistencias&) = delete;
    RelatorioInconsistencias& operator=(const RelatorioInconsistencias&) = delete;

    pendrec::report::Report* Relatorio() const { return report_.get(); }

    // Captions of pplbEmpresa and pplbPeriodo.
    void preencheCabecalho(const QString& empresa, const QString& periodo);

private:
    void montaCabecalho();
    void montaDetalhe();
    void montaRodape();

    std::unique_ptr<pendrec::report::Report> report_;
    std::unique_ptr<pendrec::report::QueryPipeline> Q_Relatorio_;
};

} // namespace pendrec::errors
