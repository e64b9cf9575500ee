#pragma once

#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace pendrec::report {
class DataPipeline;
class Report;
} // namespace pendrec::report
namespace pendrec::sheet {
class Workbook;
struct PrintLayout;
} // namespace pendrec::sheet

namespace pendrec::framework {

// A column of a report sheet laid out for reading: its caption, the field it shows, and the one
// type and number format that every row of it gets.
struct SheetColumn {
    enum class Kind {
        Text,  // as text
        Code,  // a whole number without separators ("0")
        Whole, // a whole number with thousands separators ("#,##0"), e.g. days
        Money, // "#,##0.00"
        Date,  // "dd/mm/yyyy", the time of day left out
    };
    QString caption;
    QString field;
    Kind kind = Kind::Text;
    QString prefix;   // leading text of the field's values that the sheet leaves out
    bool key = false; // a group key: as wide as its longest value, never cut short
};

// What the header of each printed page of a laid-out sheet says.
struct SheetHeading {
    QString title;    // left, bold
    QString filters;  // left, under the title, cut at the format's limit
    QString baseDate; // right
};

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

    // Writes the rows of the pipeline to a new sheet under the columns given, in their order,
    // each column in its one type and format; the sheet prints A4 landscape, one page wide, the
    // header row on every page. `eachRow` as in addRows(). Returns the number of rows written.
    int addColumns(const QString& sheetName, report::DataPipeline& rows,
                   const std::vector<SheetColumn>& columns,
                   const std::function<void(const report::DataPipeline&)>& eachRow = {});

    // How laid-out sheets print: A4 landscape, over as many pages across as keep the text above
    // 7 points, the header row on every page, the heading above and "Página X de Y" below each
    // page.
    sheet::PrintLayout printLayout() const;
    void setHeading(const SheetHeading& heading) { heading_ = heading; }

    // Writes the file (through a temporary file renamed when complete).
    void save();

    // The fields that a report prints, or sums, with decimals (its number display formats): its
    // money.
    static QSet<QString> moneyFields(const report::Report& report);

    // Sends "Printer" output of every report to the workbook named by the deployment setting
    // PENDREC_PRINTER_XLSX when it is set: the report's rows in a first sheet "Relatório", then
    // the printer summary's sheet if one is set. The report sheet holds the summary's columns
    // when it names them, read after the report's before-print handler has run as a printed run
    // would run it; otherwise, or with the deployment setting PENDREC_PRINTER_XLSX_FIELDS=1, every
    // field of the rows under its own name. Installed once; harmless while the setting is unset.
    // Rows read follow on standard error under PENDREC_PROGRESS=1.
    static void installPrinterRedirect();

    // What a report window adds to a workbook written in place of paper. `columns` lays out the
    // report sheet; a further sheet is gathered from its rows in the same pass: `eachRow` sees
    // every row, `write` then adds the sheet. A report window sets it around its print call and
    // clears it (an empty Summary) afterwards.
    struct Summary {
        std::function<std::vector<SheetColumn>()> columns;
        std::function<SheetHeading()> heading; // read with the columns
        std::function<void(const report::DataPipeline&)> eachRow;
        std::function<void(ReportWorkbook&)> write;
    };
    static void setPrinterSummary(Summary summary);

private:
    std::unique_ptr<sheet::Workbook> book_;
    int header_ = 0;
    int money_ = 0;
    int text_ = 0; // the column styles below are added with the first laid-out sheet
    int code_ = 0;
    int whole_ = 0;
    int date_ = 0;
    bool firstSheetUsed_ = false;
    SheetHeading heading_;
};

} // namespace pendrec::framework
