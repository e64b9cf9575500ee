/*
 * Fills workbooks through Workbook, saves them into temporary folders and judges the result from
 * outside. LibreOffice converts one saved file to CSV and to typed cells, while folder listings
 * and raw bytes show what a successful, failed or refused save left on disk. A test that saves
 * sets its cells first, then the file name, then calls save; a save that threw can be repeated on
 * the same book. The failing-save test lowers a process-wide file size limit and ignores a signal,
 * so both are put back before the next save.
 */
#include "platform/sheet/Workbook.h"
#include "platform/sheet/TargetFile.h"
#include "tests/data/QStringPrinter.h"
#include "tests/platform/sheet/LibreOffice.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using pendrec::DateTime;
using pendrec::sheet::CellStyle;
using pendrec::sheet::FileError;
using pendrec::sheet::SheetError;
using pendrec::sheet::Workbook;

namespace {

// A file that can't be opened reads as empty. The callers compare with non-empty content, so a
// missing file still fails their checks.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs that; a failed assertion leaves this helper only, and the
// calling test goes on. The data reaches the disk when f closes at the end.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

TEST(Workbook, CellsAsLibreOfficeReadsThem) {
    if (!sheettest::haveLibreOffice())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QTemporaryDir dir;
    Workbook book;
    // addStyle returns an index that the cell setters take as their last argument. This format is
    // what shows 1234.5 as 1,234.50 in the CSV.
    const int money = book.addStyle({false, QStringLiteral("#,##0.00")});
    const int bold = book.addStyle({true, QString()});
    book.setSheetName(0, QStringLiteral("Relatório"));
    book.setText(0, 0, 0, QStringLiteral("Texto"), bold);
    book.setText(0, 1, 0, QStringLiteral("Número"), bold);
    book.setText(0, 2, 0, QStringLiteral("Data"), bold);
    // Row 1 written right to left: the cells still land where they are addressed.
    book.setDateTime(0, 2, 1, DateTime::fromDate(2026, 1, 15));
    // Setters take sheet, column, row, in that order, while the rows read back are indexed row
    // first.
    book.setFloat(0, 1, 1, 1234.5, money);
    // Quotes and a comma force CSV quoting, with each inner quote doubled; parseCsv has to undo
    // both to give this text back.
    book.setText(0, 0, 1, QStringLiteral("Ação \"citada\", com vírgula"));
    book.setText(0, 0, 2, QStringLiteral("=1+1"));
    book.setInteger(0, 1, 2, -7);
    book.setDateTime(0, 2, 2, DateTime::fromDateTime(2026, 1, 15, 13, 45, 10));
    book.setText(0, 0, 3, QStringLiteral("replaced"));
    book.setText(0, 0, 3, QStringLiteral("last write wins"));
    // A NaN shows as an empty text in the CSV. The row still has three columns because the date to
    // its right follows it.
    book.setFloat(0, 1, 3, std::numeric_limits<double>::quiet_NaN());
    book.setDateTime(0, 2, 3, DateTime::fromDate(1899, 12, 31));
    const int second = book.addSheet();
    // The default name follows the sheet's position: the second sheet is Planilha2 although the
    // first no longer has its default name.
    EXPECT_EQ(book.sheetName(second), QStringLiteral("Planilha2"));
    book.setInteger(second, 3, 4, 2147483647);
    // Enough cells to move the spool to a temporary file.
    const int large = book.addSheet();
    const QString filler(100, QLatin1Char('x'));
    // Texts of 101 to 105 characters, so about 5 MB in this one sheet.
    constexpr int kLargeRows = 50000;
    for (int r = 0; r < kLargeRows; ++r)
        book.setText(large, 0, r, QString::number(r) + filler);
    book.setFileName(dir.filePath(QStringLiteral("cells.xlsx")));
    book.save();

    QString error;
    // The result is keyed by base name, so cells.xlsx is found under "cells", and a CSV named
    // cells-Planilha2.csv gives the sheet Planilha2. When the conversion fails the map is empty
    // and error holds the suite's output, which is why the count is asserted before at().
    const sheettest::Sheets read = sheettest::convertAll({book.fileName()}, &error);
    ASSERT_EQ(read.count(QStringLiteral("cells")), 1u) << error.toStdString();
    const auto& sheets = read.at(QStringLiteral("cells"));
    ASSERT_EQ(sheets.size(), 3u);
    const sheettest::Rows expected{
        {"Texto", "Número", "Data"},
        {"Ação \"citada\", com vírgula", "1,234.50", "15/01/2026"},
        {"=1+1", "-7", "15/01/2026 13:45:10"},
        {"last write wins", "", "31/12/1899"},
    };
    EXPECT_EQ(sheets.at(QStringLiteral("Relatório")), expected);
    // The only value sits in column 3, row 4. The CSV covers the whole rectangle from the first
    // cell to it, so the four rows above come out as four empty fields each.
    const sheettest::Rows other{{"", "", "", ""},
                                {"", "", "", ""},
                                {"", "", "", ""},
                                {"", "", "", ""},
                                {"", "", "", "2147483647"}};
    EXPECT_EQ(sheets.at(QStringLiteral("Planilha2")), other);
    const sheettest::Rows& rows = sheets.at(QStringLiteral("Planilha3"));
    ASSERT_EQ(rows.size(), std::size_t(kLargeRows));
    // Each text starts with its own row number, so a lost or shifted row shows at these sample
    // points.
    for (int r : {0, 1, 12345, kLargeRows - 1})
        EXPECT_EQ(rows.at(std::size_t(r)), QStringList{QString::number(r) + filler});

    // What the cells are, not only how they look: a number is a number, a date a date, and a
    // text that looks like a formula stays text.
    const sheettest::TypedSheets typed = sheettest::convertTyped({book.fileName()}, &error);
    ASSERT_EQ(typed.count(QStringLiteral("cells")), 1u) << error.toStdString();
    const sheettest::CellRows& cells =
        typed.at(QStringLiteral("cells")).at(QStringLiteral("Relatório"));
    ASSERT_GE(cells.size(), 4u);
    using sheettest::Cell;
    // The typed reader drops empty cells at the end of a row, so rows differ in length and a
    // column past the end counts as an empty Cell. The row index isn't checked here; the size
    // assertion above has to come first.
    const auto at = [&](std::size_t r, std::size_t c) {
        return c < cells[r].size() ? cells[r][c] : Cell{};
    };
    EXPECT_EQ(at(0, 1).type, QStringLiteral("string"));
    // The value keeps the number as stored, 1234.5, and only the shown text has the grouping and
    // two decimals.
    EXPECT_EQ(at(1, 1), (Cell{"float", "1234.5", "1,234.50", "#,##0.00"}));
    EXPECT_EQ(at(1, 2).type, QStringLiteral("date"));
    EXPECT_TRUE(at(1, 2).value.startsWith(QStringLiteral("2026-01-15"))) << at(1, 2);
    EXPECT_EQ(at(1, 2).format, QStringLiteral("date"));
    EXPECT_EQ(at(2, 0), (Cell{"string", "=1+1", "=1+1", "General"}));
    EXPECT_EQ(at(2, 1), (Cell{"float", "-7", "-7", "General"}));
    EXPECT_EQ(at(2, 2).type, QStringLiteral("date"));
    EXPECT_EQ(at(2, 2).value, QStringLiteral("2026-01-15T13:45:10"));
    // Before 1900-03-01 the serial numbers stop matching the calendar: the date goes as text.
    EXPECT_EQ(at(3, 2).type, QStringLiteral("string"));
    EXPECT_EQ(at(3, 2).shown, QStringLiteral("31/12/1899"));
    const sheettest::CellRows& planilha2 =
        typed.at(QStringLiteral("cells")).at(QStringLiteral("Planilha2"));
    // The typed reader trims empty rows at the end but keeps those before a value, so the five
    // rows are four empty ones and the one holding the number as its last cell.
    ASSERT_EQ(planilha2.size(), 5u);
    EXPECT_EQ(planilha2[4].back(), (Cell{"float", "2147483647", "2147483647", "General"}));
}

// Text that compresses little.
QString digest(int n) {
    // Hex digits carry 4 bits per 8-bit character, so compression can't take much more than half
    // away.
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::number(n), QCryptographicHash::Sha256).toHex());
}

// A write that fails half-way keeps the old file and leaves no temporary file behind. A file
// size limit stands in for a full disk: set where each sheet's spool still fits but the whole
// file does not, the target is cut short; set under a large sheet's spool, the sheet is cut
// short inside a file that still closes (libxlsxwriter does not notice that one by itself).
TEST(Workbook, WriteFailingHalfWayKeepsTheOldFile) {
    struct Case {
        const char* name;
        int sheets, rows;
        bool compressible;
        rlim_t limit;
    };
    // First case: 12 x 150 digests of 64 characters are 115,200 characters, but only 9,600 per
    // sheet against a limit of 65,536 bytes. Second case: 20,000 rows of about 91 characters are
    // some 1.8 MB in one sheet against 262,144 bytes, yet so repetitive that the compressed file
    // stays below the limit.
    const Case cases[] = {
        {"the file cut short", 12, 150, false, 64 * 1024},
        {"a sheet cut short", 1, 20000, true, 256 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("old.xlsx"));
        writeFile(existing, "old content");
        Workbook book;
        for (int s = 0; s < c.sheets; ++s) {
            // A new workbook already has sheet 0, so only the later ones are added. The seed s *
            // 100000 + r stays unique while rows number under 100,000: sheet 2, row 7 gives
            // 200007.
            const int sheet = s == 0 ? 0 : book.addSheet();
            for (int r = 0; r < c.rows; ++r)
                book.setText(sheet, 0, r,
                             c.compressible ? QStringLiteral("linha %1 ").arg(r) + QString(80, u'x')
                                            : digest(s * 100000 + r));
        }
        book.setFileName(existing);
        {
            rlimit before{};
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
            // Passing the limit raises SIGXFSZ, which by default ends the process. Ignored, it
            // lets the write fail with an error that save can report, so this must come before the
            // limit is lowered.
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = before;
            // Only the soft limit goes down; raising it again up to the untouched hard limit needs
            // no privilege.
            small.rlim_cur = c.limit;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
            const auto restore = qScopeGuard([&] {
                setrlimit(RLIMIT_FSIZE, &before);
                std::signal(SIGXFSZ, oldHandler);
            });
            EXPECT_ANY_THROW(book.save());
        }
        EXPECT_EQ(readAll(existing), "old content");
        // Hidden files are listed too, so a leftover temporary file with a leading dot would be
        // seen.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.xlsx"});

        // With room again the same workbook replaces the old file, every row in it.
        book.save();
        // An .xlsx file is a ZIP archive, and those start with the bytes PK.
        EXPECT_TRUE(readAll(existing).startsWith("PK"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.xlsx"});
        // The full size confirms that each case failed where it was meant to: the first file
        // really exceeds the limit, while the second fits, so only its sheet's spool can have hit
        // it.
        if (c.sheets > 1)
            EXPECT_GT(QFileInfo(existing).size(), qint64(c.limit)) << "the limit cut the file";
        else
            EXPECT_LT(QFileInfo(existing).size(), qint64(c.limit)) << "the file itself fits";
    }
}

TEST(Workbook, RefusedTargetsLeaveNothingBehind) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("old.xlsx"));
    writeFile(existing, "old content");
    const QString readOnly = dir.filePath(QStringLiteral("locked.xlsx"));
    writeFile(readOnly, "locked content");
    // A rename needs write permission on the folder, not on the file it replaces, so these bits
    // stop a save only when they are looked at.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QDir(dir.path()).mkdir(QStringLiteral("folder.xlsx"));

    struct Case {
        const char* name;
        QString path;
    } cases[] = {
        {"folder that does not exist", dir.filePath(QStringLiteral("missing/x.xlsx"))},
        {"path naming a folder", dir.filePath(QStringLiteral("folder.xlsx"))},
        {"read-only file (also for root)", readOnly},
        {"empty path", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workbook book;
        book.setText(0, 0, 0, QStringLiteral("x"));
        book.setFileName(c.path);
        EXPECT_THROW(book.save(), FileError);
    }
    EXPECT_EQ(readAll(readOnly), "locked content");
    // The whole listing is compared, folders included, so a save that created the missing folder
    // would fail here as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"folder.xlsx", "locked.xlsx", "old.xlsx"}));

    // The temporary file lies beside the target, so the rename that replaces it is atomic; a
    // target file given up without commit leaves the old file and nothing else.
    {
        pendrec::sheet::TargetFile target(existing);
        EXPECT_EQ(QFileInfo(target.tempPath()).absolutePath(), QFileInfo(existing).absolutePath());
    }
    EXPECT_EQ(readAll(existing), "old content");
    // Counts files only: old.xlsx and locked.xlsx, not the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    Workbook book;
    book.setText(0, 0, 0, QStringLiteral("new"));
    book.setFileName(existing);
    book.save();
    EXPECT_TRUE(readAll(existing).startsWith("PK"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(Workbook, SheetNamesAndAddresses) {
    Workbook book;
    EXPECT_EQ(book.sheetCount(), 1);
    EXPECT_EQ(book.sheetName(0), QStringLiteral("Planilha1"));
    book.setSheetName(0, QStringLiteral("Planilha2"));
    // Planilha2 would be next by position, but sheet 0 has just taken it, so addSheet moves on to
    // the next free name.
    EXPECT_EQ(book.sheetName(book.addSheet()), QStringLiteral("Planilha3"));
    // In turn: empty, a forbidden slash, forbidden brackets, 32 characters where a sheet name may
    // have 31, and the other sheet's name in different case.
    for (const QString& bad : {QString(), QStringLiteral("a/b"), QStringLiteral("[x]"),
                               QString(32, QLatin1Char('x')), QStringLiteral("PLANILHA3")})
        EXPECT_THROW(book.setSheetName(0, bad), SheetError) << bad.toStdString();
    EXPECT_THROW(book.setText(5, 0, 0, QStringLiteral("x")), SheetError);
    // Columns and rows count from 0, so kMaxColumns and kMaxRows are the first indexes out of
    // range.
    EXPECT_THROW(book.setText(0, Workbook::kMaxColumns, 0, QStringLiteral("x")), SheetError);
    EXPECT_THROW(book.setFloat(0, 0, Workbook::kMaxRows, 1.0), SheetError);
    EXPECT_THROW(book.setFloat(0, 0, 0, 1.0, 99), SheetError);

    book.setText(0, 0, 0, QStringLiteral("x"));
    book.setText(0, 0, 1, QStringLiteral("y"));
    // Exactly two cells also shows that the refused writes above stored nothing.
    EXPECT_EQ(book.cellCount(0), 2);
    book.clearSheet(0);
    EXPECT_EQ(book.cellCount(0), 0);
    EXPECT_EQ(book.sheetName(0), QStringLiteral("Planilha2"));
}

} // namespace
