#pragma once

#include "platform/variant/DateTime.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

class QTemporaryFile;
struct lxw_workbook;
struct lxw_worksheet;

namespace pendrec::sheet {

class SheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a cell looks; cells without a style use the workbook's default.
struct CellStyle {
    bool bold = false;
    QString numberFormat; // Excel number format, e.g. "#,##0.00"; empty = General
};

// How a sheet prints: the orientation, whether its columns shrink to the page width, how many
// top rows every printed page repeats, and the header and footer of each page.
struct PrintLayout {
    bool a4 = false; // else the printer's default paper
    bool landscape = false;
    // Columns shrink to fit the page width: onto one page, or, with a minimum scale, a sheet
    // wider than the page prints at that scale over as many pages across as it takes (a wide
    // sheet on one page prints too small to read).
    bool fitToWidth = false;
    int minimumScale = 0; // percent; 0 = one page wide at any scale
    int repeatedRows = 0;
    // Header and footer in the spreadsheet's codes ("&L", "&C", "&R" for the three parts, "&P"
    // the page, "&N" the pages); texts go in through headerText(). At most 255 characters.
    QString header;
    QString footer;

    // A text for a header or footer as it is printed: ampersands doubled.
    static QString headerText(const QString& text);
};

// A chart of stacked columns over cells of the workbook: one column per category row, one
// stacked series per value column, named by the header row above them. With seriesByRow the
// other way round: the header row's cells over the value columns are the categories, and each
// row is a series named by its cell in the category column (one row: a plain column chart of
// that row, on an axis of its own).
struct StackedColumnChart {
    QString title;
    QString categoryAxis; // caption under the columns
    QString valueAxis;    // caption beside the values
    QString valueFormat;  // number format of the value axis; empty = General
    int dataSheet = 0;
    int headerRow = 0; // series names
    int firstRow = 1;  // categories and values, first to last row
    int lastRow = 1;
    int categoryColumn = 0;
    int firstValueColumn = 1;
    int lastValueColumn = 1;
    bool seriesByRow = false;
    // Where the chart's top left corner sits on its own sheet, and its size in pixels.
    int anchorColumn = 0;
    int anchorRow = 0;
    int width = 480;
    int height = 288;
};

// An Office Open XML workbook (.xlsx) held in memory between saves, written through
// libxlsxwriter. Sheets and cells are addressed from 0 (column, row). Cells are kept in a compact
// spool per sheet and written at save() in row order, in libxlsxwriter's constant-memory mode, so
// a large sheet costs its spool and never a tree of cells. The file is written next to the target
// and renamed when complete: a failed save leaves an existing file untouched. A spool that grows
// beyond a few megabytes moves to a temporary file, so memory stays flat for any row count.
//
// A new workbook has one empty sheet.
class Workbook {
public:
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;
    static constexpr int kMaxTextLength = 32767;

    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    void setFileName(const QString& path) { fileName_ = path; }
    const QString& fileName() const { return fileName_; }

    int sheetCount() const { return int(sheets_.size()); }
    // Appends an empty sheet named "PlanilhaN" (the first free N); returns its index.
    int addSheet();
    // Throws SheetError for a name the format refuses (empty, longer than 31 characters, one of
    // []:*?/\ in it) or one that another sheet already carries (compared without regard to case).
    void setSheetName(int sheet, const QString& name);
    QString sheetName(int sheet) const;
    // Drops every cell of the sheet; its name and layout stay.
    void clearSheet(int sheet);
    int cellCount(int sheet) const;

    // Registers a style; the id goes with cells. Id 0 is the default style.
    int addStyle(const CellStyle& style);

    // Cell writers. A later write to the same cell replaces the earlier one. A text longer than
    // kMaxTextLength is cut there; a number that is not finite leaves the cell blank.
    void setText(int sheet, int column, int row, const QString& text, int style = 0);
    void setFloat(int sheet, int column, int row, double value, int style = 0);
    void setInteger(int sheet, int column, int row, std::int64_t value, int style = 0);
    // A date-time cell: the serial number with a date format ("dd/mm/yyyy", or
    // "dd/mm/yyyy hh:mm:ss" when the value has a time) unless a style is given. Dates before
    // 1900-03-01, where spreadsheet serial numbers stop matching the calendar, are written as
    // their text.
    void setDateTime(int sheet, int column, int row, DateTime value, int style = 0);

    // Layout of a sheet.
    void setColumnWidth(int sheet, int column, double width); // in characters
    void freezePanes(int sheet, int rows, int columns);       // rows above / columns left
    void setAutoFilter(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn);
    void setPrintLayout(int sheet, const PrintLayout& layout);
    // Places a chart on a sheet; it reads its numbers from the cells named, so it follows them
    // when they are edited.
    void addChart(int sheet, const StackedColumnChart& chart);

    // Writes the workbook to fileName(). Throws sheet::FileError or SheetError.
    void save();

private:
    enum class Kind : std::uint8_t { Text, Number };
    struct Sheet {
        QString name;
        QByteArray spool; // cells: kind, style, row, column, payload (the part not yet on disk)
        std::shared_ptr<QTemporaryFile> spoolFile; // earlier cells, when the spool grew large
        int cells = 0;
        bool ordered = true; // cells arrived in (row, column) order without repeats
        int lastRow = -1;
        int lastColumn = -1;
        std::map<int, double> widths;
        int freezeRows = 0;
        int freezeColumns = 0;
        bool autoFilter = false;
        int filter[4] = {0, 0, 0, 0};
        PrintLayout print;
        std::vector<StackedColumnChart> charts;
    };

    Sheet& sheet(int index);
    const Sheet& sheet(int index) const;
    void append(int sheet, int column, int row, Kind kind, int style, const void* payload,
                int size);
    void write(const QString& path);
    void insertChart(lxw_workbook* book, lxw_worksheet* ws, const StackedColumnChart& chart);
    void applyPrintLayout(lxw_worksheet* ws, const Sheet& s);
    void flushSpool(Sheet& s);
    // All cells of the sheet as one block (the spool file mapped, or the memory spool).
    QByteArray spooled(Sheet& s);

    QString fileName_;
    std::vector<Sheet> sheets_;
    std::vector<CellStyle> styles_; // index = id; 0 default, then the two date styles
    int dateStyle_ = 0;
    int dateTimeStyle_ = 0;
    std::deque<QByteArray> chartTexts_; // texts libxlsxwriter points at while it writes
};

} // namespace pendrec::sheet
