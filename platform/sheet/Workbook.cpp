/*
 * Collects the cells of a workbook in compact byte spools, one per sheet, and turns them into an
 * xlsx file with libxlsxwriter on save(). The setters check their input and end in append(), which
 * encodes a cell and moves a spool that grows large to a temporary file. write() decodes the
 * spools again, sorting those whose cells did not arrive in row and column order. The layout of a
 * spooled cell is shared by append(), cellSize() and write(), so a change to one must be made in
 * all three. Errors found here are thrown as SheetError.
 */
#include "platform/sheet/Workbook.h"

#include "platform/sheet/TargetFile.h"

#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <xlsxwriter.h>
#include <zlib.h>

namespace pendrec::sheet {

namespace {

// 4 MiB: a sheet's spool stays in memory below this size and goes to a temporary file once it
// reaches it.
constexpr qsizetype kSpoolInMemory = 4 << 20;

// Serial number of 1900-03-01: below it spreadsheets count a 29 February 1900 that never was.
constexpr double kFirstTrueSerial = 61.0;

// Values are stored in the machine's own byte order and without padding; the spool is read back
// only by the same process.
template <class T> void put(QByteArray& b, T v) {
    b.append(reinterpret_cast<const char*>(&v), sizeof v);
}
// Copies the bytes because a value in the spool may be unaligned, and moves p past them. Calls
// must therefore follow the order in which append() wrote the fields.
template <class T> T get(const char*& p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

// 9 bytes. A number cell takes 9 + 8 = 17 in all, a text cell of 3 bytes 9 + 4 + 3 = 16.
constexpr qsizetype kCellHead = 1 + 2 + 4 + 2; // kind, style, row, column

// Bytes of the spooled cell at p, or 0 when fewer than that are available.
qsizetype cellSize(const char* p, qsizetype available) {
    if (available < kCellHead)
        return 0;
    qsizetype size = kCellHead;
    // The kind is compared as a raw byte, so Kind::Text must keep the value 0.
    if (std::uint8_t(*p) == 0) { // text: its length, then the bytes
        if (available < kCellHead + 4)
            return 0;
        std::uint32_t length;
        std::memcpy(&length, p + kCellHead, 4);
        size += 4 + qsizetype(length);
    } else {
        size += qsizetype(sizeof(double));
    }
    // A cell whose end is not there yet counts as 0, which tells the reader to fetch more bytes
    // first.
    return size <= available ? size : 0;
}

// Stands for a spooled cell while sorting: the key orders by row, then column, and the pointer
// leads back to the cell's first byte.
struct CellRef {
    std::uint64_t key; // row, column
    const char* at;
};

[[noreturn]] void fail(const QString& what) {
    throw SheetError(what.toStdString());
}

// Zip fields are little-endian and may lie at odd addresses, so they are put together byte by
// byte.
std::uint32_t le16(const char* p) {
    return std::uint32_t(uchar(p[0])) | std::uint32_t(uchar(p[1])) << 8;
}
std::uint32_t le32(const char* p) {
    return le16(p) | le16(p + 2) << 16;
}

// Whether a deflated (or stored) zip entry inflates to text that ends with `tail`.
bool entryEndsWith(const char* data, std::uint32_t size, int method, const QByteArray& tail) {
    if (method == 0)
        return QByteArray::fromRawData(data, qsizetype(size)).trimmed().endsWith(tail);
    if (method != 8)
        return true; // not a method libxlsxwriter writes: nothing to judge
    z_stream z{};
    // Negative window bits select raw deflate data, without the zlib header that zip entries do
    // not have.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = size;
    QByteArray last;
    char buffer[1 << 16];
    int rc = Z_OK;
    // Only the end of the text is kept, so a large sheet needs little memory. For a tail of 12
    // bytes that is the last 76; the 64 spare ones leave room for white space that trimmed()
    // removes. Data that stops early makes inflate() return an error once it can get no further,
    // which ends the loop.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        last.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        last = last.right(tail.size() + 64);
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END && last.trimmed().endsWith(tail);
}

// libxlsxwriter spools each sheet through temporary files and does not notice when the file
// system refuses part of them (a full temporary folder or disk): the workbook then closes
// without an error, well formed but with sheets cut short. Each sheet must end as one.
bool sheetsComplete(const QString& path) {
    QFile f(path);
    // 22 bytes is the size of the record that ends a zip file, so nothing shorter can be one.
    if (!f.open(QIODevice::ReadOnly) || f.size() < 22)
        return false;
    // Mapped, not read: a large workbook costs no memory of its own here.
    const uchar* mapped = f.map(0, f.size());
    if (!mapped)
        return false;
    const QByteArray zip =
        QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(f.size()));
    // That record is found from the back, as a comment may follow it. It gives the number of
    // entries and where the central directory starts.
    const qsizetype end = zip.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (end < 0 || zip.size() - end < 22)
        return false;
    const char* const base = zip.constData();
    const std::uint32_t entries = le16(base + end + 10);
    qsizetype at = qsizetype(le32(base + end + 16));
    for (std::uint32_t i = 0; i < entries; ++i) {
        if (at < 0 || at + 46 > zip.size() || le32(base + at) != 0x02014b50)
            return false;
        const char* e = base + at;
        const int method = int(le16(e + 10));
        const std::uint32_t compressed = le32(e + 20);
        const qsizetype nameLength = le16(e + 28);
        const QByteArray name(e + 46, nameLength);
        const qsizetype local = qsizetype(le32(e + 42));
        // Moves on to the next directory entry before any of the tests below can continue the
        // loop.
        at += 46 + nameLength + le16(e + 30) + le16(e + 32);
        if (!name.startsWith("xl/worksheets/sheet") || !name.endsWith(".xml"))
            continue;
        if (compressed == 0xFFFFFFFFu || local == 0xFFFFFFFF)
            continue; // zip64 sizes: beyond what this check reads
        if (local + 30 > zip.size() || le32(base + local) != 0x04034b50)
            return false;
        // The local header has its own name and extra field lengths, which may differ from the
        // directory's, so the data's start is worked out from these.
        const qsizetype data = local + 30 + le16(base + local + 26) + le16(base + local + 28);
        if (data + qsizetype(compressed) > zip.size())
            return false;
        if (!entryEndsWith(base + data, compressed, method, QByteArrayLiteral("</worksheet>")))
            return false;
    }
    return true;
}

} // namespace

// Style 0 is the plain default, for which write() passes no format. The two date styles follow as
// 1 and 2, and the workbook starts with one sheet, so index 0 is valid at once.
Workbook::Workbook() {
    styles_.push_back({});
    dateStyle_ = addStyle({false, QStringLiteral("dd/mm/yyyy")});
    dateTimeStyle_ = addStyle({false, QStringLiteral("dd/mm/yyyy hh:mm:ss")});
    addSheet();
}

Workbook::~Workbook() = default;

Workbook::Sheet& Workbook::sheet(int index) {
    if (index < 0 || index >= sheetCount())
        fail(QStringLiteral("No worksheet %1 (the workbook has %2)").arg(index).arg(sheetCount()));
    return sheets_[std::size_t(index)];
}

const Workbook::Sheet& Workbook::sheet(int index) const {
    // Shares the range check of the other overload, which changes nothing itself.
    return const_cast<Workbook*>(this)->sheet(index);
}

int Workbook::addSheet() {
    Sheet s;
    // Starts at the number the new sheet would have and goes up past names in use. With a single
    // sheet renamed "planilha2", the next one tries Planilha2, finds it taken whatever the case,
    // and becomes Planilha3.
    for (int n = sheetCount() + 1;; ++n) {
        s.name = QStringLiteral("Planilha%1").arg(n);
        if (std::none_of(sheets_.begin(), sheets_.end(), [&](const Sheet& other) {
                return other.name.compare(s.name, Qt::CaseInsensitive) == 0;
            }))
            break;
    }
    sheets_.push_back(std::move(s));
    return sheetCount() - 1;
}

// Keeps the format's rules for names: 1 to 31 characters, none of the forbidden ones, and unique
// without regard to case. The sheet itself is left out of the comparison, so a name may be changed
// in case alone.
void Workbook::setSheetName(int index, const QString& name) {
    Sheet& s = sheet(index);
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    if (name.isEmpty() || name.size() > 31 ||
        std::any_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c); }))
        fail(QStringLiteral("Invalid worksheet name \"%1\"").arg(name));
    for (const Sheet& other : sheets_)
        if (&other != &s && other.name.compare(name, Qt::CaseInsensitive) == 0)
            fail(QStringLiteral("Another worksheet is already named \"%1\"").arg(name));
    s.name = name;
}

QString Workbook::sheetName(int index) const {
    return sheet(index).name;
}

// Drops the cells and their temporary file, but keeps the name, widths, panes, filter, print
// layout and charts. With the last position at -1, whatever cell comes next counts as in order.
void Workbook::clearSheet(int index) {
    Sheet& s = sheet(index);
    s.spool.clear();
    s.spoolFile.reset();
    s.cells = 0;
    s.ordered = true;
    s.lastRow = -1;
    s.lastColumn = -1;
}

int Workbook::cellCount(int index) const {
    return sheet(index).cells;
}

int Workbook::addStyle(const CellStyle& style) {
    styles_.push_back(style);
    return int(styles_.size()) - 1;
}

// Adds one cell to the end of the sheet's spool after checking position and style. Writing a cell
// twice adds a second record; nothing is replaced here, and write() lets the later one win.
void Workbook::append(int index, int column, int row, Kind kind, int style, const void* payload,
                      int size) {
    Sheet& s = sheet(index);
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
        fail(
            QStringLiteral("Cell (column %1, row %2) is outside a worksheet").arg(column).arg(row));
    if (style < 0 || style >= int(styles_.size()))
        fail(QStringLiteral("No cell style %1").arg(style));
    // The same position again also counts as out of order, because only the sorting path in
    // write() drops the earlier value. The flag stays false until clearSheet().
    if (row < s.lastRow || (row == s.lastRow && column <= s.lastColumn))
        s.ordered = false;
    s.lastRow = row;
    s.lastColumn = column;
    put(s.spool, std::uint8_t(kind));
    put(s.spool, std::uint16_t(style));
    put(s.spool, std::int32_t(row));
    put(s.spool, std::uint16_t(column));
    // Only text carries a length; a number always has the size of a double.
    if (kind == Kind::Text)
        put(s.spool, std::uint32_t(size));
    s.spool.append(static_cast<const char*>(payload), size);
    ++s.cells;
    if (s.spool.size() >= kSpoolInMemory) {
        if (!s.spoolFile) {
            s.spoolFile = std::make_shared<QTemporaryFile>();
            if (!s.spoolFile->open())
                fail(QStringLiteral("Cannot hold the cells of \"%1\" in a temporary file: %2")
                         .arg(s.name, s.spoolFile->errorString()));
        }
        flushSpool(s);
    }
}

// Needs an open spoolFile when the spool is not empty. The flush matters because QFile buffers
// writes, and bytes still in its buffer would be absent from the mapping made by spooled().
void Workbook::flushSpool(Sheet& s) {
    if (s.spool.isEmpty())
        return;
    if (s.spoolFile->write(s.spool) != s.spool.size() || !s.spoolFile->flush())
        fail(QStringLiteral("Cannot hold the cells of \"%1\" in a temporary file: %2")
                 .arg(s.name, s.spoolFile->errorString()));
    s.spool.clear();
}

// Returns all cells of the sheet as one array: the spool itself while it is in memory, otherwise a
// mapping of the file once the remaining bytes have been added to it.
QByteArray Workbook::spooled(Sheet& s) {
    if (!s.spoolFile)
        return s.spool;
    flushSpool(s);
    const qint64 size = s.spoolFile->size();
    uchar* mapped = s.spoolFile->map(0, size);
    if (!mapped)
        fail(QStringLiteral("Cannot read back the cells of \"%1\"").arg(s.name));
    // A view of the mapping, valid while the file stays open.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size));
}

void Workbook::setText(int index, int column, int row, const QString& text, int style) {
    // Cut before encoding, so the limit counts characters of the QString and not UTF-8 bytes.
    const QByteArray utf8 = text.left(kMaxTextLength).toUtf8();
    append(index, column, row, Kind::Text, style, utf8.constData(), int(utf8.size()));
}

void Workbook::setFloat(int index, int column, int row, double value, int style) {
    // A worksheet number cannot be infinite or NaN. An empty text takes its place, so the cell
    // keeps its style and still overrides an earlier value.
    if (!std::isfinite(value)) {
        setText(index, column, row, QString(), style);
        return;
    }
    append(index, column, row, Kind::Number, style, &value, sizeof value);
}

void Workbook::setInteger(int index, int column, int row, std::int64_t value, int style) {
    // Spreadsheets keep every number as a double; beyond 2^53 that rounds, as in any of them.
    setFloat(index, column, row, double(value), style);
}

void Workbook::setDateTime(int index, int column, int row, DateTime value, int style) {
    // A value of 61 or more becomes a number, one of 60.5 becomes text. NaN passes the first
    // comparison and is caught by the second test.
    if (value.days() < kFirstTrueSerial || !std::isfinite(value.days())) {
        setText(index, column, row, value.toString(), style);
        return;
    }
    // Style 0 would show a bare serial number, so a date format is chosen by whether there is a
    // time. A style the caller gave is kept as it is.
    if (style == 0)
        style = value.hasTime() ? dateTimeStyle_ : dateStyle_;
    setFloat(index, column, row, value.days(), style);
}

// The width is in characters. It is kept by column, and a later call for the same column replaces
// it.
void Workbook::setColumnWidth(int index, int column, double width) {
    if (column < 0 || column >= kMaxColumns)
        fail(QStringLiteral("No column %1 in a worksheet").arg(column));
    sheet(index).widths[column] = width;
}

void Workbook::freezePanes(int index, int rows, int columns) {
    Sheet& s = sheet(index);
    s.freezeRows = rows;
    s.freezeColumns = columns;
}

void Workbook::setAutoFilter(int index, int firstRow, int firstColumn, int lastRow,
                             int lastColumn) {
    Sheet& s = sheet(index);
    s.autoFilter = true;
    s.filter[0] = firstRow;
    s.filter[1] = firstColumn;
    // A last row or column before the first is raised to it: rows 5 to 3 become 5 to 5.
    s.filter[2] = std::max(firstRow, lastRow);
    s.filter[3] = std::max(firstColumn, lastColumn);
}

void Workbook::setPrintLayout(int index, const PrintLayout& layout) {
    sheet(index).print = layout;
}

void Workbook::addChart(int index, const StackedColumnChart& chart) {
    // Called for its exception alone, so that a chart over a sheet that does not exist is refused
    // now and not while writing.
    sheet(chart.dataSheet); // a sheet that exists
    if (chart.lastRow < chart.firstRow || chart.lastValueColumn < chart.firstValueColumn)
        fail(QStringLiteral("A chart needs at least one row and one value column"));
    sheet(index).charts.push_back(chart);
}

// An exception from write() skips commit(), and the destructor of target then removes the part
// file, so an existing workbook stays as it was.
void Workbook::save() {
    TargetFile target(fileName_);
    write(target.tempPath());
    target.commit();
}

// Builds one series per data row or one per value column, by seriesByRow. With the header in row
// 0, categories in column 0, data in rows 1 to 3 and value columns 1 to 2, it makes three series
// by row, with categories from the header, or two by column, with categories from column 0.
void Workbook::insertChart(lxw_workbook* book, lxw_worksheet* ws, const StackedColumnChart& c) {
    lxw_chart* chart = workbook_add_chart(book, LXW_CHART_COLUMN_STACKED);
    if (!chart)
        fail(QStringLiteral("Cannot add the chart \"%1\"").arg(c.title));
    // libxlsxwriter keeps the pointers it is given until the workbook closes.
    const auto keep = [this](const QString& text) {
        // The pointer leads to the byte array's own data, which stays in place when chartTexts_
        // grows.
        chartTexts_.push_back(text.toUtf8());
        return chartTexts_.back().constData();
    };
    const char* data = keep(sheet(c.dataSheet).name);
    // seriesByRow is part of both loop conditions, so exactly one of the two loops runs.
    // addChart() has made sure that it runs at least once.
    for (int row = c.firstRow; c.seriesByRow && row <= c.lastRow; ++row) {
        lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
        chart_series_set_categories(series, data, lxw_row_t(c.headerRow),
                                    lxw_col_t(c.firstValueColumn), lxw_row_t(c.headerRow),
                                    lxw_col_t(c.lastValueColumn));
        chart_series_set_values(series, data, lxw_row_t(row), lxw_col_t(c.firstValueColumn),
                                lxw_row_t(row), lxw_col_t(c.lastValueColumn));
        chart_series_set_name_range(series, data, lxw_row_t(row), lxw_col_t(c.categoryColumn));
    }
    for (int column = c.firstValueColumn; !c.seriesByRow && column <= c.lastValueColumn; ++column) {
        lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
        chart_series_set_categories(series, data, lxw_row_t(c.firstRow),
                                    lxw_col_t(c.categoryColumn), lxw_row_t(c.lastRow),
                                    lxw_col_t(c.categoryColumn));
        chart_series_set_values(series, data, lxw_row_t(c.firstRow), lxw_col_t(column),
                                lxw_row_t(c.lastRow), lxw_col_t(column));
        chart_series_set_name_range(series, data, lxw_row_t(c.headerRow), lxw_col_t(column));
    }
    chart_title_set_name(chart, keep(c.title));
    chart_axis_set_name(chart->x_axis, keep(c.categoryAxis));
    chart_axis_set_name(chart->y_axis, keep(c.valueAxis));
    if (!c.valueFormat.isEmpty())
        chart_axis_set_num_format(chart->y_axis, keep(c.valueFormat));
    // A chart of one series needs no legend: its title names it.
    const bool oneSeries =
        c.seriesByRow ? c.firstRow == c.lastRow : c.firstValueColumn == c.lastValueColumn;
    chart_legend_set_position(chart, oneSeries ? LXW_CHART_LEGEND_NONE : LXW_CHART_LEGEND_BOTTOM);
    lxw_chart_options options{};
    // The library scales its default chart of 480 by 288 pixels, so a width of 960 gives a factor
    // of 2.
    options.x_scale = double(c.width) / 480.0;
    options.y_scale = double(c.height) / 288.0;
    const lxw_error rc = worksheet_insert_chart_opt(ws, lxw_row_t(c.anchorRow),
                                                    lxw_col_t(c.anchorColumn), chart, &options);
    if (rc != LXW_NO_ERROR)
        fail(QStringLiteral("Cannot place the chart \"%1\": %2")
                 .arg(c.title, QString::fromUtf8(lxw_strerror(rc))));
}

// In headers and footers an ampersand starts a code and a doubled one prints as itself: "R&D"
// becomes "R&&D".
QString PrintLayout::headerText(const QString& text) {
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void Workbook::applyPrintLayout(lxw_worksheet* ws, const Sheet& s) {
    const PrintLayout& print = s.print;
    if (print.a4)
        worksheet_set_paper(ws, 9); // the spreadsheet's paper code of A4
    if (print.landscape)
        worksheet_set_landscape(ws);
    if (print.fitToWidth) {
        // The sheet's width in points: a column of w characters is 7w + 5 pixels of the
        // default font, 64 pixels where no width was set; 0.75 points a pixel.
        int lastColumn = s.autoFilter ? s.filter[3] : 0;
        // The rightmost column is taken from the filter and the widths set; cells are not looked
        // at. The widths are ordered by column, so the last entry is the rightmost.
        if (!s.widths.empty())
            lastColumn = std::max(lastColumn, s.widths.rbegin()->first);
        double width = 0;
        // A column of 10 characters is 75 pixels or 56.25 points; one without a width is 48.
        // Portrait A4 leaves 595.28 - 100.8 = 494.48 points, so ten such default columns (480) fit
        // on a page and eleven (528) do not.
        for (int c = 0; c <= lastColumn; ++c) {
            const auto w = s.widths.find(c);
            width += (w == s.widths.end() ? 64.0 : std::floor(w->second * 7 + 5)) * 0.75;
        }
        // A4 less the default side margins of 0.7 inch.
        const double printable = (print.landscape ? 841.89 : 595.28) - 2 * 0.7 * 72;
        // The office suite measures columns in its own substitute of the default font, which
        // may be a fifth wider than this estimate: a sheet that needs shrinking at all prints
        // at the minimum scale, over as many pages across as that takes, rather than at a
        // scale of its choosing that might fall below it.
        if (print.minimumScale > 0 && width > printable)
            worksheet_set_print_scale(ws, uint16_t(print.minimumScale));
        else
            worksheet_fit_to_pages(ws, 1, 0); // one page wide, as many tall as needed
    }
    // The library takes the first and last row, counted from 0: two repeated rows are rows 0 to 1.
    if (print.repeatedRows > 0)
        worksheet_repeat_rows(ws, 0, lxw_row_t(print.repeatedRows - 1));
    // At most 255 bytes, the format's limit, cut before a code's ampersand is left alone; kept
    // until the workbook closes, as chart texts are.
    const auto keep = [this](QString text) {
        // The size is measured in UTF-8 while whole characters are removed: 200 times "ç" is 400
        // bytes and is cut to 127 characters, 254 bytes. A text within the limit also loses a
        // single ampersand at its end.
        while (text.toUtf8().size() > 255 ||
               (text.endsWith(QLatin1Char('&')) && !text.endsWith(QLatin1String("&&"))))
            text.chop(1);
        chartTexts_.push_back(text.toUtf8());
        return chartTexts_.back().constData();
    };
    if (!print.header.isEmpty())
        worksheet_set_header(ws, keep(print.header));
    if (!print.footer.isEmpty())
        worksheet_set_footer(ws, keep(print.footer));
}

// Writes every sheet to the path given: formats first, then for each sheet its layout, charts and
// cells, then the closing of the book and a check of the result. The spools are kept, so the
// workbook can be changed and written again.
void Workbook::write(const QString& path) {
    // These texts belong to the book of an earlier write, which is closed by now.
    chartTexts_.clear();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // cells go out row by row (they are sorted below)
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book)
        fail(QStringLiteral("Cannot start a workbook at %1").arg(path));
    // workbook_close() frees the workbook whatever happens; an early exit closes it too.
    struct Closer {
        // Set to null once the normal path takes over the closing; until then an exception closes
        // the book through the destructor.
        lxw_workbook* book;
        ~Closer() {
            if (book)
                workbook_close(book);
        }
    } closer{book};

    // Indexed by style number, as the cells store it. Entry 0 stays null, which the library takes
    // as no format.
    std::vector<lxw_format*> formats(styles_.size(), nullptr);
    for (std::size_t i = 1; i < styles_.size(); ++i) {
        formats[i] = workbook_add_format(book);
        if (styles_[i].bold)
            format_set_bold(formats[i]);
        if (!styles_[i].numberFormat.isEmpty())
            format_set_num_format(formats[i], styles_[i].numberFormat.toUtf8().constData());
    }

    for (Sheet& s : sheets_) {
        lxw_worksheet* ws = workbook_add_worksheet(book, s.name.toUtf8().constData());
        if (!ws)
            fail(QStringLiteral("Cannot add the worksheet \"%1\"").arg(s.name));
        for (const auto& [column, width] : s.widths)
            worksheet_set_column(ws, lxw_col_t(column), lxw_col_t(column), width, nullptr);
        if (s.freezeRows > 0 || s.freezeColumns > 0)
            worksheet_freeze_panes(ws, lxw_row_t(s.freezeRows), lxw_col_t(s.freezeColumns));
        if (s.autoFilter)
            worksheet_autofilter(ws, lxw_row_t(s.filter[0]), lxw_col_t(s.filter[1]),
                                 lxw_row_t(s.filter[2]), lxw_col_t(s.filter[3]));
        applyPrintLayout(ws, s);
        for (const StackedColumnChart& c : s.charts)
            insertChart(book, ws, c);

        // The mapping is made only for a sheet that needs sorting, as the sort must reach every
        // cell at once. For an ordered sheet with a file this holds only the part still in memory,
        // and the branch below reads the file instead.
        const QByteArray spool = s.ordered ? s.spool : spooled(s);
        const char* const end = spool.constData() + spool.size();
        // Decodes the cell at p, hands it to the library and returns the position just after it. A
        // whole cell must be available at p.
        const auto writeCell = [&](const char* p) {
            const auto kind = Kind(get<std::uint8_t>(p));
            lxw_format* format = formats[get<std::uint16_t>(p)];
            const auto row = lxw_row_t(get<std::int32_t>(p));
            const auto column = lxw_col_t(get<std::uint16_t>(p));
            lxw_error rc;
            if (kind == Kind::Number) {
                rc = worksheet_write_number(ws, row, column, get<double>(p), format);
            } else {
                const auto size = get<std::uint32_t>(p);
                // Copied because the library expects a terminating null, and in the spool the next
                // cell follows the text directly.
                const std::string text(p, size);
                rc = worksheet_write_string(ws, row, column, text.c_str(), format);
                p += size;
            }
            if (rc != LXW_NO_ERROR)
                fail(QStringLiteral("Cannot write a cell of \"%1\": %2")
                         .arg(s.name, QString::fromUtf8(lxw_strerror(rc))));
            return p;
        };
        if (s.ordered && s.spoolFile) {
            // Read back in slices: a mapping of the whole spool would count as resident memory.
            constexpr qint64 kSlice = 1 << 20;
            // Brings the cells still in memory into the file, so that reading it from the start
            // yields all of them in order.
            flushSpool(s);
            QByteArray buffer;
            s.spoolFile->seek(0);
            while (true) {
                const QByteArray more = s.spoolFile->read(kSlice);
                buffer.append(more);
                const char* p = buffer.constData();
                const char* const stop = p + buffer.size();
                // A cell cut by the end of a slice waits in the buffer for the next one. A slice
                // of 1048576 bytes holds 61680 number cells of 17 bytes, and the 16 bytes left
                // over are completed by the following read.
                while (cellSize(p, stop - p) > 0)
                    p = writeCell(p);
                buffer.remove(0, p - buffer.constData());
                if (more.isEmpty())
                    break;
            }
            // After the last read every cell should have been used up; bytes left here are a cell
            // without its end.
            if (!buffer.isEmpty())
                fail(QStringLiteral("The cells of \"%1\" were cut short").arg(s.name));
            continue;
        }
        // In order and never moved to a file: the cells are written straight from memory.
        if (s.ordered) {
            for (const char* p = spool.constData(); p < end;)
                p = writeCell(p);
            continue;
        }
        // Constant-memory mode drops cells that arrive out of order: sort, and keep the last
        // write of a cell.
        std::vector<CellRef> cells;
        cells.reserve(std::size_t(s.cells));
        // Walks over the cells without writing them, noting where each begins. The steps must
        // match the layout used by append().
        for (const char* p = spool.constData(); p < end;) {
            const char* at = p;
            const auto kind = Kind(get<std::uint8_t>(p));
            p += sizeof(std::uint16_t);
            const auto row = get<std::int32_t>(p);
            const auto column = get<std::uint16_t>(p);
            // The right side is evaluated first, a C++17 rule, so the text length is added to a
            // pointer that get() has already moved past the length field.
            p += kind == Kind::Text ? get<std::uint32_t>(p) : sizeof(double);
            // The column fills the low 16 bits: row 2, column 3 gives 2 * 65536 + 3 = 131075.
            cells.push_back({(std::uint64_t(row) << 16) | column, at});
        }
        // The sort must be stable, so that writes to the same cell stay in the order they were
        // made and the last of them is the newest.
        std::stable_sort(cells.begin(), cells.end(),
                         [](const CellRef& a, const CellRef& b) { return a.key < b.key; });
        // Writes a cell only when the next key differs. The keys 65537, 0, 65537 sort to 0, 65537,
        // 65537; the middle one is skipped and the later value of that cell is written.
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (i + 1 == cells.size() || cells[i + 1].key != cells[i].key)
                writeCell(cells[i].at);
    }

    // Cleared before closing, so that a failure reported below does not close the freed book a
    // second time.
    closer.book = nullptr;
    // Reset so that a value left by some earlier call is not taken for the reason of this one.
    errno = 0;
    const lxw_error rc = workbook_close(book);
    // The file named is the one asked for, not the hidden one it is written to; a failed file
    // operation gives the system's reason (a full disk) rather than the zip library's words.
    const QString shown = fileName_.isEmpty() ? path : fileName_;
    if (rc != LXW_NO_ERROR) {
        // Copied at once, as the calls that build the message may change errno.
        const int error = errno;
        const QString why = rc == LXW_ERROR_ZIP_FILE_OPERATION && error != 0
                                ? QString::fromLocal8Bit(std::strerror(error))
                                : QString::fromUtf8(lxw_strerror(rc));
        fail(QStringLiteral("Cannot write the workbook %1: %2").arg(shown, why));
    }
    // Possible only now, since the library puts the zip file together while closing. The exception
    // keeps save() from committing an incomplete file.
    if (!sheetsComplete(path))
        fail(QStringLiteral("Cannot write the workbook %1: a sheet came out incomplete (is the "
                            "disk or the temporary folder full?)")
                 .arg(shown));
}

} // namespace pendrec::sheet
