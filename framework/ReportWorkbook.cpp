/*
 * Turns the rows of a report's data pipeline into workbook sheets, also in place of paper output.
 * addRows() lets each value decide its cell type, while addColumns() follows a given layout with
 * one format per column. Both read the pipeline once from first(), write the header in row 0,
 * gather the widths on the way and set them after the last row. The printer redirect makes one
 * workbook per print call, fills it through one of these two, lets the process-wide summary add
 * its sheet and then saves. The members hold style ids that both share.
 */
#include "framework/ReportWorkbook.h"

#include "platform/report/ProgressLine.h"
#include "platform/report/model/Band.h"
#include "platform/report/model/Calc.h"
#include "platform/report/model/DBText.h"
#include "platform/report/model/Report.h"
#include "platform/report/pipeline/DataPipeline.h"
#include "platform/report/printer/PrinterDevice.h"
#include "platform/sheet/Workbook.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace pendrec::framework {

namespace {

// The widths here count characters; this cap is for the sheets of addRows().
constexpr double kMaxWidth = 60;
// Laid-out sheets: long names wrap less well than they shrink; group keys are read whole.
constexpr double kMaxLaidOutWidth = 40;
// Group keys get a far higher cap than other laid-out columns, which stop at 40.
constexpr double kMaxKeyWidth = 120;
// Cells print at 11 points and chart texts at 10: at 72 % both stay above 7 points.
constexpr int kMinimumPrintScale = 72;
const QString kMoneyFormat = QStringLiteral("#,##0.00");

// Characters a value takes on screen in the sheet's own formats.
int shownLength(const Variant& v, bool money) {
    // With money set, 1234567.5 rounds to 7 digits, plus (7 - 1) / 3 = 2 separators, plus 3 for
    // the decimals: 12, the length of "1,234,567.50". A minus sign adds one.
    switch (v.type()) {
    // 10 is the length of a bare date, 19 of a date followed by hh:mm:ss.
    case VarType::Date:
        return v.toDateTime().hasTime() ? 19 : 10;
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
        if (money) {
            const QString digits = QString::number(std::llround(std::abs(v.toDouble())));
            return int(digits.size() + (digits.size() - 1) / 3 + 3 + (v.toDouble() < 0));
        }
        return int(QString::number(v.toDouble(), 'g', 15).size());
    default:
        return int(v.toString().size());
    }
}

// One summary for the whole process, created on first use: setPrinterSummary() writes it and the
// redirect reads it.
ReportWorkbook::Summary& printerSummary() {
    static ReportWorkbook::Summary summary;
    return summary;
}

} // namespace

// The header and money styles are added before any sheet is written, so that both kinds of sheet
// can use their ids.
ReportWorkbook::ReportWorkbook(const QString& path) : book_(std::make_unique<sheet::Workbook>()) {
    book_->setFileName(path);
    header_ = book_->addStyle({true, QString()});
    money_ = book_->addStyle({false, kMoneyFormat});
}

ReportWorkbook::~ReportWorkbook() = default;

// Cells are typed value by value, so one column may mix numbers and texts. The names in
// moneyFields must be in upper case, as moneyFields() returns them. The pass leaves the pipeline
// at its end.
int ReportWorkbook::addRows(const QString& sheetName, report::DataPipeline& rows,
                            const QSet<QString>& moneyFields,
                            const std::function<void(const report::DataPipeline&)>& eachRow) {
    sheet::Workbook& book = *book_;
    // Sheet 0 is taken by the first call and later calls add their own. The flag is shared with
    // addColumns(), so the two can be mixed in one workbook.
    const int s = firstSheetUsed_ ? book.addSheet() : 0;
    firstSheetUsed_ = true;
    book.setSheetName(s, sheetName);

    const QStringList names = rows.fieldNames();
    const int columns = int(names.size());
    std::vector<bool> money(static_cast<std::size_t>(columns));
    std::vector<int> widths(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        money[std::size_t(c)] = moneyFields.contains(names.at(c).toUpper());
        widths[std::size_t(c)] = int(names.at(c).size()) + 3; // room for the filter button
        book.setText(s, c, 0, names.at(c), header_);
    }
    // Row 0 is the header, so this is both the index of the last row written and the number of
    // data rows.
    int row = 0;
    for (rows.first(); !rows.eof(); rows.next()) {
        ++row;
        for (int c = 0; c < columns; ++c) {
            const Variant v = rows.value(c);
            const bool isMoney = money[std::size_t(c)];
            switch (v.type()) {
            // The cell stays blank, and the continue goes on with the next column, past the width
            // update below.
            case VarType::Empty:
            case VarType::Null:
                continue;
            case VarType::Date:
                book.setDateTime(s, c, row, v.toDateTime());
                break;
            default:
                if (v.isNumeric())
                    book.setFloat(s, c, row, v.toDouble(), isMoney ? money_ : 0);
                else
                    book.setText(s, c, row, v.toString());
            }
            int& w = widths[std::size_t(c)];
            w = std::max(w, shownLength(v, isMoney));
        }
        // Called while the pipeline still stands on the row just written.
        if (eachRow)
            eachRow(rows);
    }
    // One character of padding, then the cap: a longest value of 12 gives 13, one of 80 gives 60.
    for (int c = 0; c < columns; ++c)
        book.setColumnWidth(s, c, std::min(kMaxWidth, widths[std::size_t(c)] + 1.0));
    book.freezePanes(s, 1, 0);
    // The filter spans the header and the data rows; without data it covers the header alone.
    // Without columns the last column index would be -1.
    if (columns > 0)
        book.setAutoFilter(s, 0, 0, row, columns - 1);
    return row;
}

int ReportWorkbook::addColumns(const QString& sheetName, report::DataPipeline& rows,
                               const std::vector<SheetColumn>& columns,
                               const std::function<void(const report::DataPipeline&)>& eachRow) {
    using Kind = SheetColumn::Kind;
    // The layout decides the cell types here, not the values. Call setHeading() first: the print
    // layout set at the end takes the heading as it is then.
    sheet::Workbook& book = *book_;
    const int s = firstSheetUsed_ ? book.addSheet() : 0;
    firstSheetUsed_ = true;
    book.setSheetName(s, sheetName);
    // text_ also tells whether the four column styles exist, so they are added once per workbook.
    if (!text_) {
        text_ = book.addStyle({false, QStringLiteral("@")});
        code_ = book.addStyle({false, QStringLiteral("0")});
        whole_ = book.addStyle({false, QStringLiteral("#,##0")});
        date_ = book.addStyle({false, QStringLiteral("dd/mm/yyyy")});
    }
    const auto styleOf = [this](Kind kind) {
        switch (kind) {
        case Kind::Code:
            return code_;
        case Kind::Whole:
            return whole_;
        case Kind::Money:
            return money_;
        case Kind::Date:
            return date_;
        case Kind::Text:
            break;
        }
        return text_;
    };

    const int count = int(columns.size());
    std::vector<int> fields(static_cast<std::size_t>(count), -1);
    std::vector<int> widths(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) {
        const SheetColumn& column = columns[std::size_t(c)];
        // Looked up once, before the rows. A field that the pipeline lacks gives a negative index:
        // its column keeps the caption and its cells stay blank.
        fields[std::size_t(c)] = rows.fieldIndex(column.field);
        widths[std::size_t(c)] = int(column.caption.size()) + 3; // room for the filter button
        book.setText(s, c, 0, column.caption, header_);
    }
    int row = 0;
    for (rows.first(); !rows.eof(); rows.next()) {
        ++row;
        for (int c = 0; c < count; ++c) {
            const SheetColumn& column = columns[std::size_t(c)];
            const int field = fields[std::size_t(c)];
            if (field < 0)
                continue;
            const Variant v = rows.value(field);
            if (v.isNullOrEmpty())
                continue;
            const int style = styleOf(column.kind);
            int shown = 0;
            switch (column.kind) {
            case Kind::Date: {
                // Rebuilt from year, month and day. The format alone would hide the time but leave
                // it in the cell's value, and two times on one day would then differ when filtered
                // or compared.
                const DateTime date = v.toDateTime();
                book.setDateTime(
                    s, c, row,
                    DateTime::fromDate(date.date().year(), date.date().month(), date.date().day()),
                    style);
                shown = 10;
                break;
            }
            // Both kinds go through a 64-bit integer, so no fraction reaches the cell. For Whole
            // the width is measured as money: 1234 counts 4 + 1 + 3 = 8 characters, three more
            // than "1,234" needs.
            case Kind::Code:
            case Kind::Whole:
                book.setFloat(s, c, row, double(v.toInt64()), style);
                shown = shownLength(Variant(double(v.toInt64())), column.kind == Kind::Whole);
                break;
            case Kind::Money:
                book.setFloat(s, c, row, v.toDouble(), style);
                shown = shownLength(Variant(v.toDouble()), true);
                break;
            // The prefix is taken off once and only at the start: with the prefix "AB " the value
            // "AB 12" is written as "12". The width is that of the shortened text.
            case Kind::Text: {
                QString text = v.toString();
                if (!column.prefix.isEmpty() && text.startsWith(column.prefix))
                    text.remove(0, column.prefix.size());
                book.setText(s, c, row, text, style);
                shown = int(text.size());
                break;
            }
            }
            int& w = widths[std::size_t(c)];
            w = std::max(w, shown);
        }
        if (eachRow)
            eachRow(rows);
    }
    // A longest value of 70 characters asks for 71: a key column gets it, another column stops at
    // 40.
    for (int c = 0; c < count; ++c)
        book.setColumnWidth(s, c,
                            std::min(columns[std::size_t(c)].key ? kMaxKeyWidth : kMaxLaidOutWidth,
                                     widths[std::size_t(c)] + 1.0));
    book.freezePanes(s, 1, 0);
    if (count > 0)
        book.setAutoFilter(s, 0, 0, row, count - 1);
    book.setPrintLayout(s, printLayout());
    return row;
}

sheet::PrintLayout ReportWorkbook::printLayout() const {
    using sheet::PrintLayout;
    // Fitting to the width stops at the minimum scale; a wider sheet then runs over several pages
    // across.
    sheet::PrintLayout layout{.a4 = true,
                              .landscape = true,
                              .fitToWidth = true,
                              .minimumScale = kMinimumPrintScale,
                              .repeatedRows = 1};
    // With an empty heading no header text is set at all.
    if (!heading_.title.isEmpty() || !heading_.baseDate.isEmpty() || !heading_.filters.isEmpty())
        // The base date at the right, the title and under it the filters at the left; the
        // filters last, where the format's length limit cuts.
        layout.header = QStringLiteral("&R") + PrintLayout::headerText(heading_.baseDate) +
                        QStringLiteral("&L&\"-,Bold\"") + PrintLayout::headerText(heading_.title) +
                        QStringLiteral("&\"-,Regular\"\n") +
                        PrintLayout::headerText(heading_.filters);
    // &C centres the text, &P is the page number and &N the number of pages.
    layout.footer = QStringLiteral("&CPágina &P de &N");
    return layout;
}

void ReportWorkbook::save() {
    book_->save();
}

// Looks at the data texts and the calculated fields of each band. Names go in upper case to match
// the lookup in addRows().
QSet<QString> ReportWorkbook::moneyFields(const report::Report& report) {
    // A number format with decimals: "#,0.00", "#,##0.00;(#,##0.00)".
    static const QRegularExpression decimals(QStringLiteral("0\\.0"));
    // The pattern needs a zero on both sides of the point: "#,0.00" matches, "#,##0" does not.
    QSet<QString> fields;
    const auto add = [&](const QString& field, const QString& format) {
        if (!field.isEmpty() && format.contains(decimals))
            fields.insert(field.toUpper());
    };
    for (report::Band* band : report.bands())
        for (const auto& component : band->components()) {
            if (auto* text = dynamic_cast<const report::DBText*>(component.get()))
                add(text->fieldName(), text->displayFormat());
            else if (auto* calc = dynamic_cast<const report::Calc*>(component.get()))
                add(calc->fieldName(), calc->displayFormat());
        }
    return fields;
}

void ReportWorkbook::installPrinterRedirect() {
    static std::once_flag once;
    // However often this is called, the handler is set once.
    std::call_once(once, [] {
        report::PrinterDevice::setOutputHandler([](report::Report& report) {
            // Read at each print call. Without a file name, or for a report without a pipeline,
            // the handler returns false and writes nothing.
            const QString file = qEnvironmentVariable("PENDREC_PRINTER_XLSX");
            if (file.isEmpty() || !report.pipeline())
                return false;
            ReportWorkbook book(file);
            // A reference to the shared summary, so it must stay set until the print call returns.
            const Summary& summary = printerSummary();
            report::ProgressLine progress;
            long long rowsRead = 0;
            // The summary's functions may be empty, and calling an empty std::function throws;
            // hence the test here and before the other calls.
            const auto eachRow = [&](const report::DataPipeline& row) {
                if (summary.eachRow)
                    summary.eachRow(row);
                progress.show(++rowsRead, -1);
            };
            const QString sheet = QStringLiteral("Relatório");
            const bool fields =
                qEnvironmentVariable("PENDREC_PRINTER_XLSX_FIELDS") == QLatin1String("1");
            int rows = 0;
            if (summary.columns && !fields) {
                // The columns shown depend on the run's options, which the report's
                // before-print handler applies.
                if (report.beforePrint())
                    report.beforePrint()();
                // Read after the before-print handler, so that it can reflect the run's options,
                // and before addColumns(), which builds the page header from it.
                if (summary.heading)
                    book.setHeading(summary.heading());
                rows = book.addColumns(sheet, *report.pipeline(), summary.columns(), eachRow);
            } else {
                // Plain field output: neither the before-print handler nor the heading is used
                // here.
                rows = book.addRows(sheet, *report.pipeline(), moneyFields(report), eachRow);
            }
            // Follows the pass over the rows, since it writes what eachRow gathered, and precedes
            // save() so that its sheet reaches the file.
            if (summary.write)
                summary.write(book);
            book.save();
            progress.finish(rows, -1);
            return true;
        });
    });
}

// Replaces the summary as a whole: nothing of the previous one is kept, and an empty one clears
// it.
void ReportWorkbook::setPrinterSummary(Summary summary) {
    printerSummary() = std::move(summary);
}

} // namespace pendrec::framework
