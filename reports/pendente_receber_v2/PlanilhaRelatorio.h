#pragma once

#include "framework/ReportWorkbook.h"
#include "platform/variant/DateTime.h"

#include <vector>

namespace pendrec::pendentes {

class RelatorioPendentesReceber;

// The report sheet of the workbook written in place of paper, read off the report itself: the
// keys of the run's groups ("Conta Contábil", "Emissão", "Cliente" in the grouping's order),
// then the detail columns the report shows in this run, left to right, under their printed
// titles. Call it after the report's before-print handler has shown and hidden the columns of
// the run.
class PlanilhaRelatorio {
public:
    static std::vector<framework::SheetColumn> colunas(const RelatorioPendentesReceber& relatorio,
                                                       int itemAgrupamento);
    // The header of each printed page: the report's title, the base date of the run and the
    // filters that narrow it, as the page header of the report shows them.
    static framework::SheetHeading cabecalho(const RelatorioPendentesReceber& relatorio,
                                             DateTime dataBase);
};

} // namespace pendrec::pendentes
