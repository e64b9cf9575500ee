// The report written as data ("JSONFile"): values exact and escaped, groups nested in the order
// they print with their keys, captions, rows and the footers' sums.

#include "ReportFixture.h"

#include "platform/report/output/JsonWriter.h"
#include "platform/variant/DateTime.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace pendrec::report::test {
namespace {

// Each row of the table is one value, the decimals asked for and the exact bytes expected. The
// comparison is on bytes and not on parsed numbers, because 72.00 and 72 would read back as the
// same number.
TEST(DataOutput, ValuesAreExactDecimalsIsoDatesAndEscapedTexts) {
    struct Case {
        const char* name;
        Variant value;
        // The fewest decimals to write, not a limit. With 2, 72.0 becomes 72.00, but
        // Currency{-12345}, which counts ten-thousandths, still gives -1.2345. With 0, 84.8667
        // keeps all four digits.
        int decimals;
        const char* json;
    };
    const Case cases[] = {
        {"null", Variant::null(), -1, "null"},
        {"integer", Variant(std::int64_t(1234567890123)), -1, "1234567890123"},
        {"money keeps its cents", Variant(72.0), 2, "72.00"},
        // 0.1 + 0.2 is 0.30000000000000004 in binary floating point.
        {"no binary noise", Variant(0.1 + 0.2), 2, "0.30"},
        {"negative currency", Variant(Currency{-12345}), 2, "-1.2345"},
        {"a whole double without decimals", Variant(30.0), -1, "30"},
        {"fraction trimmed", Variant(84.8667), 0, "84.8667"},
        {"boolean", Variant(true), -1, "true"},
        {"date", Variant(DateTime::fromDate(2024, 3, 15)), -1, "\"2024-03-15\""},
        {"text", Variant(QStringLiteral("Pão \"A\"\\B\n\t\x01")), -1,
         "\"Pão \\\"A\\\"\\\\B\\n\\t\\u0001\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonWriter::value(c.value, c.decimals), QByteArray(c.json)) << c.name;
    // decimal() takes ten-thousandths: -5 is -0.0005, which must keep its sign although the whole
    // part is zero.
    EXPECT_EQ(JsonWriter::decimal(-5, 2), QByteArray("-0.0005"));
    EXPECT_EQ(JsonWriter::decimal(0, 2), QByteArray("0.00"));
}

TEST(DataOutput, GroupsNestWithKeysCaptionsRowsAndTotals) {
    SimpleReport r;
    r.addRow(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"), Variant(1.10));
    r.addRow(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"), Variant(2.25));
    r.addRow(QStringLiteral("A"), QStringLiteral("y"), QStringLiteral("1"), Variant(0.30));
    r.addRow(QStringLiteral("B"), QStringLiteral("x"), QStringLiteral("2"), Variant(-5.00));
    // The innermost level breaks on nothing: it has no key, and is no level of the data.
    r.group[2]->setBreakField(QString());
    // The title is a callback that reads G1 while the report prints, so the same handler yields
    // "Group A" and then "Group B". It captures r by reference, so r has to outlive print().
    r.group[0]->setOutlineTitle([&] {
        return QStringLiteral("Group ") + r.report.fieldValue(QStringLiteral("G1")).toString();
    });
    DataLayout& layout = r.report.dataLayout();
    layout.filters = {{QStringLiteral("base"), Variant(DateTime::fromDate(2024, 3, 15))}};
    // Builds a totals list with one entry, "only", whose amount comes from the component named by
    // calc.
    const auto totals = [](const char* calc) {
        return std::vector<DataLayout::Currency>{
            {QStringLiteral("only"), QString(), {{QStringLiteral("amount"), QLatin1String(calc)}}}};
    };
    // One list per group, outermost first, each naming the sum in that group's own footer. The
    // third group has a list too, although it leaves no level in the data.
    layout.groupTotals = {totals("sumF1"), totals("sumF2"), totals("sumF3")};
    layout.reportTotals = totals("sumTotal");

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.json"));
    r.report.setDeviceType(QStringLiteral("JSONFile"));
    r.report.setOutputFileName(file);
    r.report.print();

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QJsonParseError error{};
    // A failed parse leaves doc empty, so the error is asserted before anything is read from it.
    const QJsonObject doc = QJsonDocument::fromJson(bytes, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << bytes.toStdString();
    EXPECT_EQ(doc[QStringLiteral("filtros")][QStringLiteral("base")].toString(),
              QStringLiteral("2024-03-15"));
    // Two levels for three groups, since the third has no break field.
    EXPECT_EQ(doc[QStringLiteral("niveis")].toArray().size(), 2);
    EXPECT_EQ(doc[QStringLiteral("colunas")].toArray(), QJsonArray{QStringLiteral("amount")});

    const QJsonArray outer = doc[QStringLiteral("grupos")].toArray();
    ASSERT_EQ(outer.size(), 2);
    EXPECT_EQ(outer[0][QStringLiteral("chave")].toString(), QStringLiteral("A"));
    EXPECT_EQ(outer[0][QStringLiteral("legenda")].toString(), QStringLiteral("Group A"));
    const QJsonArray inner = outer[0][QStringLiteral("grupos")].toArray();
    ASSERT_EQ(inner.size(), 2);
    EXPECT_EQ(inner[1][QStringLiteral("chave")].toString(), QStringLiteral("y"));
    // Without an outline title the caption is the key.
    EXPECT_EQ(inner[1][QStringLiteral("legenda")].toString(), QStringLiteral("y"));
    // The rows 1.10 and 2.25 of A/x; the 3.35 searched for in the bytes below is their sum.
    EXPECT_EQ(inner[0][QStringLiteral("titulos")].toArray().size(), 2);
    // Amounts as written, to the cent: the text itself, not a number read back.
    EXPECT_TRUE(bytes.contains("\"amount\":3.35}]}")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("{\"amount\":2.25}")) << bytes.toStdString();
    // 1.10 + 2.25 + 0.30 over both inner groups of A. Exact equality holds because the text 3.65
    // and the literal parse to the same double.
    EXPECT_EQ(outer[0][QStringLiteral("totais")][0][QStringLiteral("amount")].toDouble(), 3.65);
    EXPECT_EQ(outer[1][QStringLiteral("totais")][0][QStringLiteral("amount")].toDouble(), -5.0);
    // The report's own total closes the file, followed by one newline: 3.65 - 5.00 = -1.35.
    EXPECT_TRUE(bytes.endsWith("\"totais\":[{\"moeda\":\"only\",\"amount\":-1.35}]}\n"))
        << bytes.toStdString();
    // Nothing but the report may remain in the directory, so a leftover working file would fail
    // here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.json")});
}

} // namespace
} // namespace pendrec::report::test
