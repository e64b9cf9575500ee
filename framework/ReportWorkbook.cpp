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

constexpr double kMaxWidth = 60;
const QString kMoneyFormat = QStringLiteral("#,##0.00");

// Characters a value takes on screen in the sheet's own formats.
int shownLength(const Variant& v, bool money) {
    switch (v.type()) {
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

ReportWorkbook::Summary& printerSummary() {
    static ReportWorkbook::Summary summary;
    return summary;
}

} // namespace

ReportWorkbook::ReportWorkbook(const QString& path) : book_(std::make_unique<sheet::Workbook>()) {
    book_->setFileName(path);
    header_ = book_->addStyle({true, QString()});
    money_ = book_->addStyle({false, kMoneyFormat});
}

ReportWorkbook::~ReportWorkbook() = default;

int ReportWorkbook::addRows(const QString& sheetName, report::DataPipeline& rows,
                            const QSet<QString>& moneyFields,
                            const std::function<void(const report::DataPipeline&)>& eachRow) {
    sheet::Workbook& book = *book_;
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
    int row = 0;
    for (rows.first(); !rows.eof(); rows.next()) {
        ++row;
        for (int c = 0; c < columns; ++c) {
            const Variant v = rows.value(c);
            const bool isMoney = money[std::size_t(c)];
            switch (v.type()) {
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
        if (eachRow)
            eachRow(rows);
    }
    for (int c = 0; c < columns; ++c)
        book.setColumnWidth(s, c, std::min(kMaxWidth, widths[std::size_t(c)] + 1.0));
    book.freezePanes(s, 1, 0);
    if (columns > 0)
        book.setAutoFilter(s, 0, 0, row, columns - 1);
    return row;
}

void ReportWorkbook::save() {
    book_->save();
}

QSet<QString> ReportWorkbook::moneyFields(const report::Report& report) {
    // A number format with decimals: "#,0.00", "#,##0.00;(#,##0.00)".
    static const QRegularExpression decimals(QStringLiteral("0\\.0"));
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
    std::call_once(once, [] {
        report::PrinterDevice::setOutputHandler([](report::Report& report) {
            const QString file = qEnvironmentVariable("PENDREC_PRINTER_XLSX");
            if (file.isEmpty() || !report.pipeline())
                return false;
            ReportWorkbook book(file);
            const Summary& summary = printerSummary();
            report::ProgressLine progress;
            long long rowsRead = 0;
            const int rows =
                book.addRows(QStringLiteral("Relatório"), *report.pipeline(), moneyFields(report),
                             [&](const report::DataPipeline& row) {
                                 if (summary.eachRow)
                                     summary.eachRow(row);
                                 progress.show(++rowsRead, -1);
                             });
            if (summary.write)
                summary.write(book);
            book.save();
            progress.finish(rows, -1);
            return true;
        });
    });
}

void ReportWorkbook::setPrinterSummary(Summary summary) {
    printerSummary() = std::move(summary);
}

} // namespace pendrec::framework
