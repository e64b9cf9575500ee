#pragma once

#include "platform/report/model/Report.h"

#include <memory>

namespace pendrec::report {
class DataPipeline;
}

// A report laid out like the pending receivables report: A4 landscape, a 50 mm page header with
// filter captions, marks and column headings, three group levels (account, emission date,
// customer) with national and foreign totals, 17 detail columns, a summary and a page footer
// with "Página X de Y".
std::unique_ptr<pendrec::report::Report> makeShapedReport(pendrec::report::DataPipeline* pipeline);
