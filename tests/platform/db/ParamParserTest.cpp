/*
 * Checks how SQL text with :name placeholders turns into numbered ?n markers plus a list of names,
 * and how a Query keeps its parameters in step with its text. The table-driven cases call the
 * parser directly; the two tests after them go through Query, whose setSql rebuilds the parameters
 * that paramByName then looks up. Doubled colons matter to both: a name hidden behind them yields
 * no parameter to set.
 */
#include "platform/db/ParamParser.h"
#include "ExpectDbError.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

namespace pendrec::db {
namespace {

struct ParseCase {
    const char* text;
    const char* sql;   // as sent, before dialect translation
    const char* names; // comma-separated
};

class ParamParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParamParsing, FindsNamesAndRewritesText) {
    const ParseCase& c = GetParam();
    const ParsedSql p = ParamParser::parse(QString::fromUtf8(c.text));
    EXPECT_EQ(p.sql, QString::fromUtf8(c.sql));
    EXPECT_EQ(p.names.join(QLatin1Char(',')), QString::fromUtf8(c.names));
}

// Markers count from 1 by first appearance and a repeat reuses its number, so :DATA_BASE and
// :data_base both become ?1 and the list keeps the first spelling. Each pair of colons shrinks to
// one, turning a::::b into a::b. A doubled quote keeps a literal open, and an unclosed literal
// runs to the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParamParsing,
    ::testing::Values(ParseCase{"SELECT * FROM T WHERE A = :a AND B = :B_2",
                                "SELECT * FROM T WHERE A = ?1 AND B = ?2", "a,B_2"},
                      // Repeated names (any case) share one parameter.
                      ParseCase{"WHERE D >= :DATA_BASE OR E < :data_base",
                                "WHERE D >= ?1 OR E < ?1", "DATA_BASE"},
                      ParseCase{"WHERE K = :1", "WHERE K = ?1", "1"},
                      // A doubled colon is a literal colon and hides a name behind it.
                      ParseCase{"/*BORDERO(R)AND X = ::SEQ BORDERO(R)*/",
                                "/*BORDERO(R)AND X = :SEQ BORDERO(R)*/", ""},
                      ParseCase{"a::::b", "a::b", ""},
                      // Quoted text is not scanned; its colons stay as they are.
                      ParseCase{"SELECT 'Cliente: ' || :c, \"x:y\", 'a::b' FROM DUAL",
                                "SELECT 'Cliente: ' || ?1, \"x:y\", 'a::b' FROM DUAL", "c"},
                      ParseCase{"SELECT 'it''s :no' , :yes", "SELECT 'it''s :no' , ?1", "yes"},
                      // Comments are scanned like any text.
                      ParseCase{"SELECT 1 /* :inside */ -- :line\n FROM T",
                                "SELECT 1 /* ?1 */ -- ?2\n FROM T", "inside,line"},
                      // A colon not followed by a name is plain text.
                      ParseCase{"x := 1 : 2", "x := 1 : 2", ""},
                      ParseCase{"'unterminated :x", "'unterminated :x", ""},
                      ParseCase{":ação", "?1", "ação"}));

TEST(Params, RebuildKeepsValuesByNameWithoutRegardToCase) {
    Query q;
    q.setSql(QStringLiteral("SELECT * FROM T WHERE A = :Alpha AND B = :beta"));
    q.paramByName(QStringLiteral("ALPHA")).setAsInteger(7);
    q.paramByName(QStringLiteral("beta")).setAsString(QStringLiteral("b"));
    // gamma comes first in the new text and starts null, ALPHA takes over the 7 set under :Alpha,
    // and beta is dropped along with its value.
    q.setSql(QStringList{QStringLiteral("SELECT * FROM T"), QStringLiteral("WHERE G = :gamma"),
                         QStringLiteral("AND A = :ALPHA")});
    ASSERT_EQ(q.params().count(), 2);
    EXPECT_EQ(q.params()[0].name(), QStringLiteral("gamma"));
    EXPECT_TRUE(q.params()[0].isNull());
    EXPECT_EQ(q.paramByName(QStringLiteral("alpha")).value(), Variant(7));
    EXPECT_EQ(q.params().find(QStringLiteral("beta")), nullptr);
}

TEST(Params, SettingAnAbsentParameterNamesIt) {
    Query q;
    q.setSql(
        QStringLiteral("SELECT 1 FROM T /*BORDERO(R) AND S = ::SEQUENCIAL_BORDERO BORDERO(R)*/"));
    // The lookup throws before setAsFloat runs. The message must hold the lower-case spelling
    // asked for: the comparison is case-sensitive and the text has the name in capitals.
    test::expectDbError([&] { q.paramByName(QStringLiteral("sequencial_bordero")).setAsFloat(1); },
                        QStringLiteral("sequencial_bordero"),
                        QStringLiteral("an absent parameter"));
}

} // namespace
} // namespace pendrec::db
