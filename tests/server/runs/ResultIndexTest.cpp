// The index of a JSON result: every group found with its key, caption and totals, titles paged
// and sorted from their offsets, whatever the text holds (braces, brackets and quotes inside
// strings); paths that name no group and files that are not a report's data are refused.

#include "server/runs/ResultIndex.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The file is flushed and closed when `f` is destroyed at the return, so the caller can open the
// path at once. The name is the same on each call, so a later text replaces the earlier one in the
// same directory, and the path is good only while `dir` lives.
QString write(const QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.filePath(QStringLiteral("r.json"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

// `name` is pasted in as raw JSON, so a caller passes its own quotes for a string, or `null`
// without them. The amount follows the number: 7 gives 7.10 and 8 gives 8.10, which is where the
// 15.20 of their group's totals comes from.
QByteArray title(int n, const char* due, const QByteArray& name) {
    return "\n{\"numero_titulo\":" + QByteArray::number(n) + ",\"data_vencimento\":\"" + due +
           "\",\"razao_social_cliente\":" + name + ",\"liquido\":" + QByteArray::number(n) + ".10}";
}

// Two outer groups; the first holds two inner groups, the second one, as the writer lays them
// out (titles first, totals after).
QByteArray report(int titlesInLast) {
    // The numbers count down while the dates alternate, so file order, number order and date order
    // all differ. With three titles the list is 3 (March), 2 (January), 1 (March).
    QByteArray many;
    for (int i = 0; i < titlesInLast; ++i)
        many +=
            (i ? "," : "") + title(titlesInLast - i, i % 2 ? "2024-01-02" : "2024-03-01", "\"C\"");
    // The totals are literals that must agree with the titles by hand: 15.20 + 9.10 = 24.30 for
    // the first outer group, and 24.30 + 1 = 25.30 for the report. The last group's total stays 1
    // however many titles it is given. The filter text and one customer name carry braces,
    // brackets and an escaped quote, which a scan that ignored strings would count as structure.
    return "{\"relatorio\":\"FIN076\",\"titulo\":\"T\",\"emissao\":\"2024-03-15T10:00:00\",\n"
           "\"filtros\":{\"cliente\":\"a } ] \\\" {\"},\n\"niveis\":[{\"nivel\":1,\"campo\":"
           "\"quebra1\"},{\"nivel\":2,\"campo\":\"quebra2\"}],\n\"colunas\":[\"numero_titulo\"],\n"
           "\"grupos\":[\n{\"nivel\":1,\"chave\":1001,\"legenda\":\"Conta 1001\",\"grupos\":["
           "\n{\"nivel\":2,\"chave\":\"2024-01-05\",\"legenda\":\"05/01/2024\",\"titulos\":[" +
           title(7, "2024-02-01", "\"Fim ]}\\\"[{\"") + "," + title(8, "2024-01-01", "null") +
           "],\n\"totais\":[{\"moeda\":\"nacional\",\"liquido\":15.20}]},"
           "\n{\"nivel\":2,\"chave\":\"2024-01-06\",\"legenda\":\"06/01/2024\",\"titulos\":[" +
           title(9, "2024-01-01", "\"X\"") +
           "],\n\"totais\":[{\"moeda\":\"nacional\",\"liquido\":9.10}]}],\n"
           "\"totais\":[{\"moeda\":\"nacional\",\"liquido\":24.30}]},\n"
           "{\"nivel\":1,\"chave\":null,\"legenda\":\"Sem conta\",\"grupos\":["
           "\n{\"nivel\":2,\"chave\":\"2024-02-01\",\"legenda\":\"01/02/2024\",\"titulos\":[" +
           many +
           "],\n\"totais\":[{\"moeda\":\"nacional\",\"liquido\":1}]}],\n"
           "\"totais\":[{\"moeda\":\"nacional\",\"liquido\":1}]}],\n"
           "\"totais\":[{\"moeda\":\"nacional\",\"liquido\":25.30}]}\n";
}

TEST(ResultIndex, FindsEveryGroupWithItsKeyCaptionAndTotals) {
    QTemporaryDir dir;
    const auto index = ResultIndex::build(write(dir, report(3)));
    ASSERT_TRUE(index);
    EXPECT_EQ(index->head().value(QStringLiteral("relatorio")).toString(),
              QStringLiteral("FIN076"));
    // The escape is resolved here: the backslash and quote in the file come back as a single quote
    // character.
    EXPECT_EQ(
        index->head().value(QStringLiteral("filtros")).toObject().value(QStringLiteral("cliente")),
        QStringLiteral("a } ] \" {"));
    // Only the outer groups sit at the top; the inner ones are reached through their parent.
    EXPECT_EQ(index->report().groups.size(), 2);
    EXPECT_EQ(index->report().totals.at(0).toObject().value(QStringLiteral("liquido")).toDouble(),
              25.30);
    // What one group must report. `groups` and `titles` count direct children only, so an outer
    // group has 0 titles even though its inner groups hold some.
    struct Case {
        const char* path;
        int level;
        QJsonValue key;
        const char* caption;
        int groups;
        qint64 titles;
        double liquido;
    };
    // A path is the zero-based position at each level joined by dots: "0.1" is the second inner
    // group of the first outer one. The keys cover the three JSON kinds the report uses: a number,
    // a string and null.
    const Case cases[] = {
        {"0", 1, 1001, "Conta 1001", 2, 0, 24.30},
        {"0.0", 2, QStringLiteral("2024-01-05"), "05/01/2024", 0, 2, 15.20},
        {"0.1", 2, QStringLiteral("2024-01-06"), "06/01/2024", 0, 1, 9.10},
        {"1", 1, QJsonValue::Null, "Sem conta", 1, 0, 1},
        {"1.0", 2, QStringLiteral("2024-02-01"), "01/02/2024", 0, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ResultIndex::Group* g = index->group(QString::fromLatin1(c.path));
        // Stops the test on a null pointer, since the lines below read through `g`.
        ASSERT_TRUE(g);
        EXPECT_EQ(g->level, c.level);
        // Compared as JSON values, so the type counts too: the number 1001 is not equal to the
        // string "1001".
        EXPECT_EQ(g->key, c.key);
        EXPECT_EQ(g->caption, QString::fromLatin1(c.caption));
        EXPECT_EQ(g->groups.size(), c.groups);
        EXPECT_EQ(g->titles, c.titles);
        EXPECT_DOUBLE_EQ(g->totals.at(0).toObject().value(QStringLiteral("liquido")).toDouble(),
                         c.liquido);
    }
    // The titles whose texts hold brackets and quotes come back whole.
    const QJsonArray first = index->titles(*index->group(QStringLiteral("0.0")), 0);
    // The size is checked first because `at` needs a valid position. Title 8 comes after the name
    // full of brackets, so finding it intact shows that the name did not throw off where the next
    // title starts.
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first.at(0).toObject().value(QStringLiteral("razao_social_cliente")).toString(),
              QStringLiteral("Fim ]}\"[{"));
    EXPECT_EQ(first.at(1).toObject().value(QStringLiteral("numero_titulo")).toInt(), 8);
}

TEST(ResultIndex, PathsThatNameNoGroupAreRefused) {
    QTemporaryDir dir;
    const auto index = ResultIndex::build(write(dir, report(3)));
    ASSERT_TRUE(index);
    // "2" and "0.2" are one past the last group of their level, and "0.0.0" goes below a group
    // that holds titles and no groups. The others are malformed, or have a number too large for a
    // 32-bit int, or go deeper than the report does.
    for (const char* path : {"2", "0.2", "0.0.0", "-1", "0..1", ".0", "0.", "../0", "0/1", "a",
                             "99999999999", "0.0.0.0.0.0.0.0.0"})
        EXPECT_EQ(index->group(QString::fromLatin1(path)), nullptr) << path;
}

TEST(ResultIndex, PagesTitlesInFileOrderOrSorted) {
    QTemporaryDir dir;
    // Two full pages and five titles more, so the third page is a partial one.
    const int n = ResultIndex::kTitlesPerPage * 2 + 5;
    const auto index = ResultIndex::build(write(dir, report(n)));
    ASSERT_TRUE(index);
    // The group at "1.0" is the one whose title count `report` takes as its argument.
    const ResultIndex::Group& g = *index->group(QStringLiteral("1.0"));
    EXPECT_EQ(g.titles, n);
    // One start per page, the partial last page included.
    EXPECT_EQ(g.pageStarts.size(), 3);
    // File order: the numbers count down from n.
    QList<int> numbers;
    // Page 3 is one past the end and must add nothing, or the count below would exceed `n`.
    for (int page = 0; page < 4; ++page)
        for (const QJsonValue& t : index->titles(g, page))
            numbers << t.toObject().value(QStringLiteral("numero_titulo")).toInt();
    ASSERT_EQ(numbers.size(), n);
    // `report` numbers its titles from `n` down to 1, so position 0 holds `n` and the last
    // position holds 1.
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(numbers.at(i), n - i);
    // Sorted by number ascending across pages, and by due date with ties in file order.
    numbers.clear();
    // The order must hold over the whole group. Sorting each page by itself would put the highest
    // numbers on page 0 and break the order at the first page boundary.
    for (int page = 0; page < 3; ++page)
        for (const QJsonValue& t : index->titles(g, page, QStringLiteral("numero_titulo")))
            numbers << t.toObject().value(QStringLiteral("numero_titulo")).toInt();
    // Checked before the order, since a short or empty list would also count as sorted.
    ASSERT_EQ(numbers.size(), n);
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    // The last argument asks for descending order, so the March dates come first. They belong to
    // the titles at even positions, numbered n, n-2, n-4 and so on. Ties keep file order even when
    // descending, so reversing an ascending result would not do: it would turn the tied titles
    // round as well.
    const QJsonArray byDue = index->titles(g, 0, QStringLiteral("data_vencimento"), true);
    ASSERT_EQ(byDue.size(), ResultIndex::kTitlesPerPage);
    EXPECT_EQ(byDue.at(0).toObject().value(QStringLiteral("data_vencimento")).toString(),
              QStringLiteral("2024-03-01"));
    EXPECT_EQ(byDue.at(0).toObject().value(QStringLiteral("numero_titulo")).toInt(), n);
    EXPECT_EQ(byDue.at(1).toObject().value(QStringLiteral("numero_titulo")).toInt(), n - 2);
    // A page past the end or below zero gives an empty array.
    EXPECT_TRUE(index->titles(g, 3).isEmpty());
    EXPECT_TRUE(index->titles(g, -1).isEmpty());
}

TEST(ResultIndex, RefusesWhatIsNotAReportsData) {
    QTemporaryDir dir;
    const QByteArray whole = report(3);
    // In turn: an empty file, an array at the top, an object without a report's fields, a report
    // cut in half, a whole report with a second object after it, and an array closed by a brace.
    for (const QByteArray& text :
         {QByteArray(), QByteArray("[1,2]"), QByteArray("{\"a\":1}"), whole.left(whole.size() / 2),
          whole + "{}", QByteArray("{\"relatorio\":\"x\",\"colunas\":[}")}) {
        // Declared inside the loop, so a message left by one text cannot satisfy the check for the
        // next.
        QString why;
        EXPECT_FALSE(ResultIndex::build(write(dir, text), &why)) << text.left(40).constData();
        EXPECT_FALSE(why.isEmpty());
    }
    // `write` never creates this name, so the file does not exist. The reason may be left out by
    // the caller.
    EXPECT_FALSE(ResultIndex::build(dir.filePath(QStringLiteral("missing.json"))));
}

} // namespace
