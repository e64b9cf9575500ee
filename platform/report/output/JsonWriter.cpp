/*
 * Turns the callbacks of a report run into one JSON document, written piece by piece as the run
 * advances. runStarted settles the columns, the sums to print and the group level that holds the
 * rows, then writes the head and leaves the outermost list open. groupStarted and groupEnded open
 * and close nested objects, detailRow adds one object per row, and runEnded closes the list and
 * appends the report's totals. They share firstInList_, a stack with one flag per open list, so
 * starts and ends must pair up. open() comes before the run and close() after runEnded.
 */
#include "platform/report/output/JsonWriter.h"

#include "platform/report/model/Band.h"
#include "platform/report/model/Calc.h"
#include "platform/report/model/DBText.h"
#include "platform/report/model/Group.h"
#include "platform/report/model/Label.h"
#include "platform/report/model/LayoutContext.h"
#include "platform/report/model/Memo.h"
#include "platform/report/model/Report.h"
#include "platform/report/pipeline/ReportError.h"

#include <QDate>
#include <QTime>
#include <set>

namespace pendrec::report {

namespace {

// How a data field is written, from the display format it prints with: amounts ("#,0.00") with
// their cents, dates ("dd/mm/yyyy") without a time of day they do not print.
void formatOf(const QString& format, int& decimals, bool& dateOnly) {
    decimals = -1;
    dateOnly = false;
    if (format.isEmpty())
        return;
    // Counts the zeros straight after the point, so "#,0.00" gives 2. A point followed by
    // something else, as in "dd.mm.yyyy", falls through to the date test, where an "h" in the
    // format keeps the time of day.
    const int point = format.indexOf(QLatin1Char('.'));
    if (point >= 0 && format.indexOf(QLatin1Char('0'), point) == point + 1) {
        decimals = 0;
        for (int i = point + 1; i < format.size() && format.at(i) == QLatin1Char('0'); ++i)
            ++decimals;
        return;
    }
    const QString lower = format.toLower();
    if (lower.contains(QLatin1Char('d')) || lower.contains(QLatin1Char('y')))
        dateOnly = !lower.contains(QLatin1Char('h'));
}

// The colon is part of the stored name, so rows and totals can append a value to it directly.
QByteArray member(const QString& name) {
    return JsonWriter::string(name) + ':';
}

} // namespace

JsonWriter::JsonWriter(Report& report, const QString& fileName) : report_(report), out_(fileName) {}

JsonWriter::~JsonWriter() = default;

QByteArray JsonWriter::string(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray s;
    s.reserve(utf8.size() + 2);
    s += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"':
            s += "\\\"";
            break;
        case '\\':
            s += "\\\\";
            break;
        case '\n':
            s += "\\n";
            break;
        case '\r':
            s += "\\r";
            break;
        case '\t':
            s += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                s += "\\u00" +
                     QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            else
                s += c;
        }
    }
    s += '"';
    return s;
}

QByteArray JsonWriter::decimal(std::int64_t scaled, int decimals) {
    const bool negative = scaled < 0;
    // Negating in unsigned arithmetic keeps the smallest int64 from overflowing.
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - std::uint64_t(scaled) : std::uint64_t(scaled);
    QByteArray fraction = QByteArray::number(qulonglong(magnitude % 10000)).rightJustified(4, '0');
    // Drops trailing zeros down to the asked number of decimals, but never a digit that counts.
    // With decimals 2, 15000 gives 1.50 and 12345 gives 1.2345; with 0, 20000 gives 2 and the
    // point goes too.
    while (fraction.size() > std::max(decimals, 0) && fraction.endsWith('0'))
        fraction.chop(1);
    QByteArray s = negative ? "-" : "";
    s += QByteArray::number(qulonglong(magnitude / 10000));
    if (!fraction.isEmpty())
        s += '.' + fraction;
    return s;
}

QByteArray JsonWriter::value(const Variant& v, int decimals, bool dateOnly) {
    switch (v.type()) {
    case VarType::Empty:
    case VarType::Null:
        return "null";
    case VarType::Boolean:
        return v.toBool() ? "true" : "false";
    case VarType::Date: {
        const DateTime d = v.toDateTime();
        const QDate date = d.date();
        QByteArray s = date.toString(Qt::ISODate).toLatin1();
        if (!dateOnly && d.hasTime())
            s += 'T' + d.toQDateTime().time().toString(Qt::ISODate).toLatin1();
        return '"' + s + '"';
    }
    default:
        break;
    }
    // With decimals asked for, a whole number takes the decimal path as well, so an amount of 5 in
    // a "0.00" column is written 5.00.
    if (v.isInteger() && decimals < 0)
        return QByteArray::number(qlonglong(v.toInt64()));
    if (v.isNumeric())
        return decimal(Calc::scaledOf(v), decimals);
    return string(v.toString());
}

void JsonWriter::open() {
    out_.open();
}

void JsonWriter::close() {
    out_.commit();
}

// Looks the layout's names up once, before the rows, and keeps pointers into the report's
// components; their values are read later, by writeTotals. An unknown sum ends the run with a
// ReportError, whereas a missing symbol label just leaves "cifra" out.
std::vector<JsonWriter::CurrencyTotals>
JsonWriter::resolve(const std::vector<DataLayout::Currency>& currencies) const {
    std::vector<CurrencyTotals> out;
    for (const DataLayout::Currency& c : currencies) {
        CurrencyTotals t;
        t.currency = string(c.currency);
        t.symbol = report_.component<Label>(c.symbolLabel);
        for (const DataLayout::Amount& a : c.amounts) {
            const Calc* calc = report_.component<Calc>(a.calc);
            if (!calc)
                throw ReportError("The data layout names no sum '" + a.calc.toStdString() + "'");
            t.amounts.emplace_back(member(a.name), calc);
        }
        out.push_back(std::move(t));
    }
    return out;
}

void JsonWriter::runStarted(LayoutContext& ctx) {
    const DataLayout& layout = report_.dataLayout();
    // The titles carry what the detail band shows of each row: its visible data fields, once each.
    std::set<QString> seen;
    for (const auto& component : report_.detail()->components()) {
        if (!component->visible())
            continue;
        QString field, format;
        if (auto* text = dynamic_cast<const DBText*>(component.get())) {
            field = text->fieldName();
            format = text->displayFormat();
        } else if (auto* memo = dynamic_cast<const Memo*>(component.get())) {
            field = memo->fieldName();
        }
        // Names are compared without regard to case. When two components show the same field, the
        // first one fixes the column's place and format.
        if (field.isEmpty() || !seen.insert(field.toUpper()).second)
            continue;
        Column column;
        column.name = member(field.toLower());
        column.field = ctx.fieldIndex(field);
        formatOf(format, column.decimals, column.dateOnly);
        columns_.push_back(std::move(column));
    }
    groupTotals_.clear();
    for (int l = 0; l < report_.groupCount(); ++l) {
        // Every level gets an entry, empty when the layout lists none for it, because groupEnded
        // indexes this vector by group level.
        groupTotals_.push_back(l < int(layout.groupTotals.size()) ? resolve(layout.groupTotals[l])
                                                                  : std::vector<CurrencyTotals>());
        if (!report_.group(l)->breakField().isEmpty())
            innermostLevel_ = l;
    }
    reportTotals_ = resolve(layout.reportTotals);

    QByteArray head =
        "{\"relatorio\":" + string(layout.id.isEmpty() ? report_.name() : layout.id) +
        ",\"titulo\":" + string(layout.title.isEmpty() ? report_.documentTitle() : layout.title) +
        ",\"emissao\":" + string(ctx.printDateTime().toString(Qt::ISODate)) + ",\n\"filtros\":{";
    bool first = true;
    for (const DataLayout::Item& item : layout.filters) {
        head += (first ? "" : ",") + member(item.name) + value(item.value);
        first = false;
    }
    head += "},\n\"niveis\":[";
    first = true;
    // Levels without a break field are skipped and take no number: if level 0 has none, level 1 is
    // "nivel" 1. groupStarted has to count the same way.
    for (int l = 0, n = 0; l < report_.groupCount(); ++l) {
        const Group* g = report_.group(l);
        if (g->breakField().isEmpty())
            continue;
        head += (first ? "" : ",") + QByteArray("{\"nivel\":") + QByteArray::number(++n) +
                ",\"campo\":" + string(g->breakField().toLower()) + '}';
        first = false;
    }
    head += "],\n\"colunas\":[";
    first = true;
    for (const Column& c : columns_) {
        // Cuts the colon off the member name, leaving the quoted string.
        head += (first ? "" : ",") + c.name.left(c.name.size() - 1);
        first = false;
    }
    // Without a breaking group the rows go straight into the outermost list, so that list is named
    // for titles instead of groups.
    head += innermostLevel_ < 0 ? "],\n\"titulos\":[" : "],\n\"grupos\":[";
    out_.write(head);
    firstInList_.assign(1, true);
}

// Call once before each element of the innermost open list; it also marks the list as no longer
// empty.
void JsonWriter::separate() {
    if (!firstInList_.back())
        out_.write(",");
    firstInList_.back() = false;
}

void JsonWriter::groupStarted(const Group& group, const QString& caption, const BandPlace&,
                              LayoutContext& ctx) {
    // Must run before the push below, since the comma belongs to the list this group sits in, not
    // to the one it opens.
    separate();
    int nivel = 0;
    for (int l = 0; l <= group.level(); ++l)
        if (!report_.group(l)->breakField().isEmpty())
            ++nivel;
    // The key is read from the current row, and the value call below leaves out any time of day.
    const Variant& key = ctx.value(ctx.fieldIndex(group.breakField()));
    out_.write("\n{\"nivel\":" + QByteArray::number(nivel) + ",\"chave\":" + value(key, -1, true) +
               ",\"legenda\":" + string(caption) +
               (group.level() == innermostLevel_ ? ",\"titulos\":[" : ",\"grupos\":["));
    firstInList_.push_back(true);
}

void JsonWriter::detailRow(const BandPlace&, LayoutContext& ctx) {
    separate();
    QByteArray row = "\n{";
    bool first = true;
    for (const Column& c : columns_) {
        if (!first)
            row += ',';
        first = false;
        row += c.name + value(ctx.value(c.field), c.decimals, c.dateOnly);
    }
    row += '}';
    out_.write(row);
}

// Writes no comma in front of "totais"; the callers supply it when they close the list before. The
// sums are read at this moment, so it must be called while they still hold the values of the group
// or report that is ending.
void JsonWriter::writeTotals(const std::vector<CurrencyTotals>& totals) {
    QByteArray s = "\"totais\":[";
    bool first = true;
    for (const CurrencyTotals& t : totals) {
        s += (first ? "{" : ",{") + QByteArray("\"moeda\":") + t.currency;
        first = false;
        if (t.symbol)
            s += ",\"cifra\":" + string(t.symbol->caption());
        // Sums get at least two decimals, other functions such as counts none by force: a scaled
        // value of 12500000 is 1250.00 as a sum, and 30000 is 3 otherwise.
        for (const auto& [name, calc] : t.amounts)
            s += ',' + name +
                 decimal(calc->scaledValue(), calc->function() == Calc::Function::Sum ? 2 : 0);
        s += '}';
    }
    s += ']';
    out_.write(s);
}

void JsonWriter::groupEnded(const Group& group, const BandPlace&, LayoutContext&) {
    // Drops the flag of the list being closed. The parent's flag was cleared when this group
    // started, so a following sibling gets its comma.
    firstInList_.pop_back();
    out_.write("],\n");
    writeTotals(groupTotals_[std::size_t(group.level())]);
    out_.write("}");
}

// Closes the outermost list, which runStarted opened, and the document itself. The file still
// needs close() to take its final name.
void JsonWriter::runEnded(const BandPlace&, LayoutContext&) {
    out_.write("],\n");
    writeTotals(reportTotals_);
    out_.write("}\n");
}

} // namespace pendrec::report
