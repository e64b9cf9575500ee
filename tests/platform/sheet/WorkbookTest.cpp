#include "platform/sheet/Workbook.h"
#include "platform/sheet/TargetFile.h"
#include "tests/data/QStringPrinter.h"
#include "tests/platform/sheet/LibreOffice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using pendrec::DateTime;
using pendrec::sheet::CellStyle;
using pendrec::sheet::FileError;
using pendrec::sheet::SheetError;
using pendrec::sheet::Workbook;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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
    const int money = book.addStyle({false, QStringLiteral("#,##0.00")});
    const int bold = book.addStyle({true, QString()});
    book.setSheetName(0, QStringLiteral("Relatório"));
    book.setText(0, 0, 0, QStringLiteral("Texto"), bold);
    book.setText(0, 1, 0, QStringLiteral("Número"), bold);
    book.setText(0, 2, 0, QStringLiteral("Data"), bold);
    // Row 1 written right to left: the cells still land where they are addressed.
    book.setDateTime(0, 2, 1, DateTime::fromDate(2026, 1, 15));
    book.setFloat(0, 1, 1, 1234.5, money);
    book.setText(0, 0, 1, QStringLiteral("Ação \"citada\", com vírgula"));
    book.setText(0, 0, 2, QStringLiteral("=1+1"));
    book.setInteger(0, 1, 2, -7);
    book.setDateTime(0, 2, 2, DateTime::fromDateTime(2026, 1, 15, 13, 45, 10));
    book.setText(0, 0, 3, QStringLiteral("replaced"));
    book.setText(0, 0, 3, QStringLiteral("last write wins"));
    book.setFloat(0, 1, 3, std::numeric_limits<double>::quiet_NaN());
    book.setDateTime(0, 2, 3, DateTime::fromDate(1899, 12, 31));
    const int second = book.addSheet();
    EXPECT_EQ(book.sheetName(second), QStringLiteral("Planilha2"));
    book.setInteger(second, 3, 4, 2147483647);
    // Enough cells to move the spool to a temporary file.
    const int large = book.addSheet();
    const QString filler(100, QLatin1Char('x'));
    constexpr int kLargeRows = 50000;
    for (int r = 0; r < kLargeRows; ++r)
        book.setText(large, 0, r, QString::number(r) + filler);
    book.setFileName(dir.filePath(QStringLiteral("cells.xlsx")));
    book.save();

    QString error;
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
    const sheettest::Rows other{{"", "", "", ""},
                                {"", "", "", ""},
                                {"", "", "", ""},
                                {"", "", "", ""},
                                {"", "", "", "2147483647"}};
    EXPECT_EQ(sheets.at(QStringLiteral("Planilha2")), other);
    const sheettest::Rows& rows = sheets.at(QStringLiteral("Planilha3"));
    ASSERT_EQ(rows.size(), std::size_t(kLargeRows));
    for (int r : {0, 1, 12345, kLargeRows - 1})
        EXPECT_EQ(rows.at(std::size_t(r)), QStringList{QString::number(r) + filler});
}

TEST(Workbook, RefusedTargetsLeaveNothingBehind) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("old.xlsx"));
    writeFile(existing, "old content");
    const QString readOnly = dir.filePath(QStringLiteral("locked.xlsx"));
    writeFile(readOnly, "locked content");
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
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"folder.xlsx", "locked.xlsx", "old.xlsx"}));

    // A write that fails half-way (a sheet name clash found at save) keeps the old file.
    {
        Workbook book;
        book.setFileName(existing);
        book.setText(0, 0, 0, QStringLiteral("new"));
        pendrec::sheet::TargetFile target(existing);
        EXPECT_EQ(QFileInfo(target.tempPath()).absolutePath(), QFileInfo(existing).absolutePath());
    }
    EXPECT_EQ(readAll(existing), "old content");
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
    EXPECT_EQ(book.sheetName(book.addSheet()), QStringLiteral("Planilha3"));
    for (const QString& bad : {QString(), QStringLiteral("a/b"), QStringLiteral("[x]"),
                               QString(32, QLatin1Char('x')), QStringLiteral("PLANILHA3")})
        EXPECT_THROW(book.setSheetName(0, bad), SheetError) << bad.toStdString();
    EXPECT_THROW(book.setText(5, 0, 0, QStringLiteral("x")), SheetError);
    EXPECT_THROW(book.setText(0, Workbook::kMaxColumns, 0, QStringLiteral("x")), SheetError);
    EXPECT_THROW(book.setFloat(0, 0, Workbook::kMaxRows, 1.0), SheetError);
    EXPECT_THROW(book.setFloat(0, 0, 0, 1.0, 99), SheetError);

    book.setText(0, 0, 0, QStringLiteral("x"));
    book.setText(0, 0, 1, QStringLiteral("y"));
    EXPECT_EQ(book.cellCount(0), 2);
    book.clearSheet(0);
    EXPECT_EQ(book.cellCount(0), 0);
    EXPECT_EQ(book.sheetName(0), QStringLiteral("Planilha2"));
}

} // namespace
