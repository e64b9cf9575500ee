#pragma once

// Internal to platform/report: not part of the module's interface, may change without notice.

#include "platform/report/layout/RunObserver.h"
#include "platform/report/model/DataLayout.h"
#include "platform/report/output/TargetStream_p.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace pendrec::report {

class Calc;
class Label;
class Report;

// Writes a run as JSON while it walks its rows ("JSONFile"): the report's code and title, the
// filters of the run, the group levels, then the groups as nested objects (key, caption, the
// groups or titles inside, the footer's totals per currency) and the report's totals. Titles
// carry the detail band's visible data fields as numbers, ISO dates and texts, not as printed
// text; amounts are exact decimals of the engine's sums. Nothing is held beyond the groups open
// at the moment, so memory does not grow with the report. docs/pendentes-receber.schema.json
// describes the document. The file is written beside its target and renamed by close().
class JsonWriter : public RunObserver {
public:
    JsonWriter(Report& report, const QString& fileName);
    ~JsonWriter() override;

    void open();
    // Throws ReportError when the file cannot be completed; the target stays as it was then.
    void close();

    void runStarted(LayoutContext& ctx) override;
    void groupStarted(const Group& group, const QString& caption, const BandPlace& header,
                      LayoutContext& ctx) override;
    void detailRow(const BandPlace& detail, LayoutContext& ctx) override;
    void groupEnded(const Group& group, const BandPlace& footer, LayoutContext& ctx) override;
    void runEnded(const BandPlace& summary, LayoutContext& ctx) override;

    // The JSON text of a value: null, true/false, a number (exact decimal, without exponent),
    // an ISO date ("2024-03-15", with "T10:30:00" when it has a time of day) or a string.
    // `decimals` is the least number of decimals of a fractional number; -1 writes whole
    // numbers as integers.
    static QByteArray value(const Variant& v, int decimals = -1, bool dateOnly = false);
    static QByteArray string(const QString& text);
    // An amount kept in units of 1/10000, with at least `decimals` decimals.
    static QByteArray decimal(std::int64_t scaled, int decimals);

private:
    struct Column {
        QByteArray name; // JSON member name with its colon
        int field = -1;
        int decimals = -1;
        bool dateOnly = false;
    };
    struct CurrencyTotals {
        QByteArray currency;
        const Label* symbol = nullptr;
        std::vector<std::pair<QByteArray, const Calc*>> amounts;
    };

    std::vector<CurrencyTotals> resolve(const std::vector<DataLayout::Currency>& currencies) const;
    void writeTotals(const std::vector<CurrencyTotals>& totals);
    void separate(); // a comma before every member of a list but its first

    Report& report_;
    TargetStream out_;
    std::vector<Column> columns_;
    std::vector<std::vector<CurrencyTotals>> groupTotals_; // by group level
    std::vector<CurrencyTotals> reportTotals_;
    int innermostLevel_ = -1;       // the innermost group level that breaks on a field
    std::vector<bool> firstInList_; // per open list (groups or titles), innermost last
};

} // namespace pendrec::report
