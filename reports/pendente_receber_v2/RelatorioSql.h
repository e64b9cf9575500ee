#pragma once

#include <QString>

// The stored SQL texts of the pending receivables report. The report template is kept with
// every section switched on; the window switches its grouping and borderô sections per run.
namespace pendrec::pendentes::RelatorioSql {

// Template of qryRelatorio: three nested selects (title rows, values and grouping, final
// filters) with the sections GRUPO1, GRUPO2, GRUPO3 and BORDERO.
QString relatorio();

// qryCifras: the configured currencies and their symbols, one row.
QString cifras();

} // namespace pendrec::pendentes::RelatorioSql
