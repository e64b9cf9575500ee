#pragma once

#include "platform/variant/Variant.h"

#include <QString>
#include <vector>

namespace pendrec::report {

// What a report adds when it is written as data instead of pages (JSON): the filters of the run
// and which of its sums are the totals of each currency. The groups, their keys and captions and
// the detail columns come from the report itself: the groups that break on a field, their outline
// titles, and the detail band's visible data fields.
struct DataLayout {
    // A named value of the run: a filter as the page header prints it, a mark, a date.
    struct Item {
        QString name;
        Variant value;
    };
    // One amount of a currency's totals: its name in the data and the sum (or average) component
    // that holds it, looked up by name in the band being written.
    struct Amount {
        QString name;
        QString calc;
    };
    // A currency's row of totals in one footer or the summary. `symbolLabel` names the label
    // whose caption is the currency's symbol.
    struct Currency {
        QString currency;
        QString symbolLabel;
        std::vector<Amount> amounts;
    };

    QString id;    // the report's code
    QString title; // its printed title
    std::vector<Item> filters;
    // Per group level (0 = outermost), the currencies of its footer's totals.
    std::vector<std::vector<Currency>> groupTotals;
    // The currencies of the summary's totals.
    std::vector<Currency> reportTotals;
};

} // namespace pendrec::report
