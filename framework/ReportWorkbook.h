#pragma once

#include <QSet>
#include <QString>
#include <functional>
#include <memory>

namespace pendrec::report {
class DataPipeline;
class Report;
} // namespace pendrec::report
namespace pendrec::sheet {
class Workbook;
}

namespace pendrec::framework {

// A report's rows as a workbook for finance users: per sheet a bold header row that stays frozen
// and carries an autofilter, money columns as numbers in "#,##0.00", dates as dates, and column
// widths that fit the content. Sheets are added in order; further sheets (summaries built from
// the same rows) go into workbook() before save().
class ReportWorkbook {
public:
    explicit ReportWorkbook(const QString& path);
    ~ReportWorkbook();

    sheet::Workbook& workbook() { return *book_; }

    // Style ids of the workbook, for sheets added by others.
    int headerStyle() const { return header_; }
    int moneyStyle() const { return money_; }

    // Writes every row of the pipeline (one pass from first()) to a new sheet, columns in field
    // order. `eachRow` sees the pipeline on every row, so that a summary can be gathered in the
    // same pass. Returns the number of rows written.
    int addRows(const QString& sheetName, report::DataPipeline& rows,
                const QSet<QString>& moneyFields,
                const std::function<void(const report::DataPipeline&)>& eachRow = {});

    // Writes the file (through a temporary file renamed when complete).
    void save();

    // The fields that a report prints, or sums, with decimals (its number display formats): its
    // money.
    static QSet<QString> moneyFields(const report::Report& report);

    // Sends "Printer" output of every report to the workbook named by the deployment setting
    // PENDREC_PRINTER_XLSX when it is set: the report's rows in a first sheet "Relatório", then
    // the printer summary's sheet if one is set. Installed once; harmless while the setting is
    // unset. Rows read follow on standard error under PENDREC_PROGRESS=1.
    static void installPrinterRedirect();

    // A further sheet gathered from the report sheet's rows in the same pass: `eachRow` sees
    // every row, `write` then adds the sheet. A report window sets it around its print call and
    // clears it (an empty Summary) afterwards.
    struct Summary {
        std::function<void(const report::DataPipeline&)> eachRow;
        std::function<void(ReportWorkbook&)> write;
    };
    static void setPrinterSummary(Summary summary);

private:
    std::unique_ptr<sheet::Workbook> book_;
    int header_ = 0;
    int money_ = 0;
    bool firstSheetUsed_ = false;
};

} // namespace pendrec::framework
