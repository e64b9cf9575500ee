#pragma once

#include "platform/variant/DateTime.h"

#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <utility>

namespace pendrec::framework {
class ReportWorkbook;
}
namespace pendrec::report {
class DataPipeline;
}

namespace pendrec::pendentes {

// The worksheet "Vencimentos" of the report's workbook: per customer and currency, the updated
// values of the report's rows by days overdue at the base date ("A vencer", "1–30", "31–60",
// "61–90", "Acima de 90"), then a total row per currency. Gathered row by row in the pass that
// writes the report sheet, in the report engine's exact units, so that a customer's buckets
// add up to the customer's updated value in the report to the cent.
class PlanilhaVencimentos {
public:
    explicit PlanilhaVencimentos(DateTime dataBase);

    void adiciona(const report::DataPipeline& linha);
    void escreve(framework::ReportWorkbook& planilha) const;

    static constexpr int kFaixas = 5;
    // The bucket of a title due `dias` days before the base date (negative: not yet due).
    static int faixa(int dias);

private:
    struct Cliente {
        QString razao;
        std::array<std::int64_t, kFaixas> faixas{}; // x 10000
    };

    QDate dataBase_;
    int campoCliente_ = -1;
    int campoRazao_ = -1;
    int campoCifra_ = -1;
    int campoVencimento_ = -1;
    int campoAtualizado_ = -1;
    // By customer code, then currency symbol.
    std::map<std::pair<std::int64_t, QString>, Cliente> clientes_;
};

} // namespace pendrec::pendentes
