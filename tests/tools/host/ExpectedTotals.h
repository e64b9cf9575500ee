#pragma once

// The report's totals computed straight from the demo database by SQL, independently of the
// report's own query: the oracle every view of the report (PDF, data, browser) is checked
// against.

#include <QString>
#include <QStringList>
#include <map>
#include <string>

namespace expected_totals {

// The base date the tests run the report at.
extern const char* const kBaseDate;
// The path of the report's own totals: no group has it (a group without an account has "").
extern const QString kReport;

// One group's (or the report's) totals, in cents, by "currency.amount".
using Totals = std::map<std::string, long long>;

long long cents(double v);

// `levelKeys`: the SQL of each group level's key as the report keys it, outermost first.
std::map<QString, Totals> expectedTotals(const QStringList& levelKeys,
                                         const QString& condition = QStringLiteral("1 = 1"));

} // namespace expected_totals
