#pragma once

#include "platform/report/model/Band.h"
#include "platform/report/model/Calc.h"
#include "platform/report/model/DBText.h"
#include "platform/report/model/Group.h"
#include "platform/report/model/Label.h"
#include "platform/report/model/Page.h"
#include "platform/report/model/Report.h"
#include "platform/report/model/SystemVariable.h"
#include "platform/report/pipeline/MemoryPipeline.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>
#include <vector>

// Readable test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace pendrec::report::test {

// A printed text and where it landed.
struct PlacedText {
    int page;
    QString text;
    double top;  // mm from the top of the page
    double left; // mm
};

// All texts of a finished "Screen" run, page by page, in drawing order (page texts resolved).
std::vector<PlacedText> screenTexts(Report& report);
// Texts of one page joined by "|".
QStringList pageTexts(Report& report, int page);

// A report with simple fixed-height bands over an in-memory pipeline of rows
// (G1, G2, G3, AMOUNT, NOTE): every band prints a label naming it so tests can follow the order.
struct SimpleReport {
    SimpleReport();
    void addRow(const QString& g1, const QString& g2, const QString& g3, Variant amount,
                const QString& note = QString());

    Report report;
    MemoryPipeline pipeline;
    Group* group[3] = {};
    DBText* amount = nullptr;
};

// Runs pdftotext -layout on a file; empty when the tool fails.
QString pdfText(const QString& file);

// Independent money text: integer cents, "," decimals, "." thousands, negatives in parentheses.
QString money(qint64 cents);

} // namespace pendrec::report::test
