/*
 * Drives Query through its life against a SQLite table of fifty known rows: setting parameters,
 * opening, moving, reading and editing fields, closing and reopening. Rows are computed as the
 * cursor reaches them; a query then either keeps them, so it can move back, or streams and holds
 * just the current one. That mode is fixed at open. Local edits live in the kept rows and never
 * reach the table, and misuse of the interface is told apart from a failure in the database.
 */
#include "DbFixture.h"
#include "ExpectDbError.h"

#include "platform/db/DbError.h"
#include "platform/db/DbUsageError.h"

#include <sqlite3.h>

namespace pendrec::db::test {
namespace {

class QueryTest : public DbFixture {
protected:
    void SetUp() override {
        // The base goes first because exec and the database component come from it.
        DbFixture::SetUp();
        // Row i holds 'row i', i * 1.5 and a January day: i = 3 gives 4.5 and 2024-01-04, while i
        // = 28 wraps to 2024-01-01. The remainder keeps days within 1 to 28, so these are valid
        // dates. Tests rely on ids 1 to 50 without gaps.
        exec("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, amount REAL, day TEXT, pic BLOB);"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
             "INSERT INTO t SELECT i, 'row ' || i, i * 1.5, printf('2024-01-%02d', 1 + i % 28),"
             " NULL FROM n;");
    }
};

TEST_F(QueryTest, ReadsValuesWithTheirVariantTypes) {
    // The values sit on the edges of type detection: a full date and time, a month 13, a date with
    // an incomplete time, and an id above the 32-bit range.
    exec("INSERT INTO t VALUES (100, 'Ação', 0.25, '2024-02-29 13:45:10', x'00ff10');"
         "INSERT INTO t VALUES (101, NULL, NULL, '2024-13-01', NULL);"
         "INSERT INTO t VALUES (5000000000, '2024-02-29 1', 1, '', NULL);");
    auto q = query(
        QStringLiteral("SELECT ID, NAME, AMOUNT, DAY, PIC FROM T WHERE ID >= 100 ORDER BY ID"));
    q->open();
    EXPECT_EQ(q->fieldByName(QStringLiteral("id")).value(), Variant(100));
    EXPECT_EQ(q->field(1).value(), Variant("Ação"));
    EXPECT_EQ(q->field(2).value(), Variant(0.25));
    // DAY is declared TEXT, so the date type comes from the shape of the value, not from the
    // column.
    EXPECT_EQ(q->field(3).value(), Variant(DateTime::fromDateTime(2024, 2, 29, 13, 45, 10)));
    // The explicit length is needed because the data begins with a zero byte, where a plain C
    // string would end.
    EXPECT_EQ(q->field(4).value(), Variant::fromBlob(QByteArray("\x00\xff\x10", 3)));
    q->next();
    EXPECT_TRUE(q->field(1).isNull());
    EXPECT_EQ(q->field(1).value().type(), VarType::Null);
    EXPECT_EQ(q->field(3).value(), Variant("2024-13-01")) << "not a date: stays text";
    q->next();
    EXPECT_EQ(q->field(0).value(), Variant(std::int64_t(5000000000)));
    EXPECT_EQ(q->field(1).value(), Variant("2024-02-29 1"));
    EXPECT_EQ(q->fieldNames(), (QStringList{"ID", "NAME", "AMOUNT", "DAY", "PIC"}));
}

TEST_F(QueryTest, NavigatesKeptRows) {
    auto q = query(QStringLiteral("SELECT id FROM t WHERE id <= 3 ORDER BY id"));
    q->open();
    EXPECT_TRUE(q->bof());
    EXPECT_FALSE(q->eof());
    EXPECT_EQ(q->field(0).asInteger(), 1);
    q->next();
    q->next();
    EXPECT_EQ(q->field(0).asInteger(), 3);
    EXPECT_FALSE(q->eof());
    // Stepping past row 3 sets eof without moving off the row, so the prior() below lands on 2,
    // not on 3 again.
    q->next();
    EXPECT_TRUE(q->eof());
    EXPECT_EQ(q->field(0).asInteger(), 3) << "the last row stays current at end of data";
    q->prior();
    EXPECT_EQ(q->field(0).asInteger(), 2);
    EXPECT_FALSE(q->eof());
    q->first();
    EXPECT_EQ(q->recNo(), 1);
    q->prior();
    EXPECT_TRUE(q->bof());
    // last() reports eof at once, whereas reaching the same row through next() does not until one
    // more step is tried.
    q->last();
    EXPECT_EQ(q->field(0).asInteger(), 3);
    EXPECT_TRUE(q->eof());
    EXPECT_EQ(q->recordCount(), 3);
    EXPECT_FALSE(q->isEmpty());
}

// An empty result is still an open one: both ends are true together, the columns exist and read as
// null, and next() does no harm.
TEST_F(QueryTest, EmptyResult) {
    auto q = query(QStringLiteral("SELECT id, name FROM t WHERE id < 0"));
    q->open();
    EXPECT_TRUE(q->active());
    EXPECT_TRUE(q->isEmpty());
    EXPECT_TRUE(q->eof());
    EXPECT_TRUE(q->bof());
    EXPECT_EQ(q->recordCount(), 0);
    EXPECT_EQ(q->fieldCount(), 2);
    EXPECT_TRUE(q->field(1).isNull());
    q->next();
    EXPECT_TRUE(q->eof());
}

TEST_F(QueryTest, FetchesLazily) {
    // A row that fails to compute is only reached when the cursor gets there.
    exec("INSERT INTO t VALUES (1000, 'bad', NULL, NULL, NULL);");
    // The inner expression is the smallest 64-bit integer, which has no positive counterpart, so
    // SQLite's abs fails with an overflow. Ordering by the integer primary key needs no sort, so
    // this is computed only when row 1000 is stepped to.
    auto q =
        query(QStringLiteral("SELECT id, CASE WHEN id = 1000 THEN abs(-9223372036854775807 - 1)"
                             " ELSE 0 END FROM t ORDER BY id"));
    q->open();
    EXPECT_EQ(q->field(0).asInteger(), 1);
    // open() stands on row 1, so 49 steps reach row 50. Getting there without an error also shows
    // that no row is read ahead.
    for (int i = 0; i < 49; ++i)
        q->next();
    EXPECT_EQ(q->field(0).asInteger(), 50);
    EXPECT_THROW(q->next(), DbError);
}

TEST_F(QueryTest, UnidirectionalKeepsOneRowAndRestartsOnFirst) {
    auto q = query(QStringLiteral("SELECT id, name FROM t ORDER BY id"));
    q->setUnidirectional(true);
    q->open();
    long long sum = 0;
    int n = 0;
    while (!q->eof()) {
        sum += q->field(0).asInteger();
        ++n;
        q->next();
    }
    EXPECT_EQ(n, 50);
    EXPECT_EQ(sum, 50 * 51 / 2);
    EXPECT_EQ(q->field(1).asString(), QStringLiteral("row 50"));
    // The previous row is gone in this mode, so going back is an error, while the count still
    // covers all rows passed.
    EXPECT_THROW(q->prior(), DbError);
    EXPECT_EQ(q->recordCount(), 50);
    // Row 1 is no longer held, yet first() brings it back and recNo counts from the start again.
    q->first();
    EXPECT_FALSE(q->eof());
    EXPECT_EQ(q->field(0).asInteger(), 1);
    q->next();
    EXPECT_EQ(q->field(0).asInteger(), 2);
    EXPECT_EQ(q->recNo(), 2);
}

TEST_F(QueryTest, LocalEditsStayInTheCache) {
    auto q = query(QStringLiteral("SELECT id, name FROM t WHERE id IN (1, 2) ORDER BY id"));
    q->open();
    EXPECT_THROW(q->field(1).setValue(Variant("x")), DbError) << "not in edit mode";
    q->edit();
    q->field(1).setValue(Variant("changed"));
    EXPECT_EQ(q->field(1).asString(), QStringLiteral("changed"));
    q->cancel();
    EXPECT_EQ(q->field(1).asString(), QStringLiteral("row 1"));
    q->edit();
    q->field(1).setValue(Variant("kept"));
    q->next(); // moving on posts the edit
    q->prior();
    EXPECT_EQ(q->field(1).asString(), QStringLiteral("kept"));
    q->edit();
    q->field(1).setValue(Variant::null());
    q->post();
    EXPECT_TRUE(q->field(1).isNull());
    // scalar runs its own SELECT, so it sees the table and not the edited rows of q.
    EXPECT_EQ(scalar(QStringLiteral("SELECT name FROM t WHERE id = 1")), Variant("row 1"))
        << "never written back";
}

TEST_F(QueryTest, BeforeOpenMayRewriteTextAndParameters) {
    auto q = query(QStringLiteral(
        "SELECT COUNT(*) FROM t WHERE id <= :lim /*EXTRA(I)*/AND id > :low/*EXTRA(F)*/"));
    q->paramByName(QStringLiteral("lim")).setAsInteger(10);
    q->paramByName(QStringLiteral("low")).setAsInteger(5);
    int after = 0;
    // The hook runs inside open(), before the text is executed. lim survives the rewrite as 10 and
    // drops to 9, and the low condition is gone, so ids 1 to 9 are counted. With that condition
    // still in force the count would be 4, for ids 6 to 9.
    q->setBeforeOpen([](Query& self) {
        QString t = self.sqlText();
        // Turning the condition into a comment is not enough, since comments are scanned for
        // parameters too; the doubled colon is what removes low.
        t.replace(QStringLiteral("/*EXTRA(I)*/AND id > :low/*EXTRA(F)*/"),
                  QStringLiteral("/*EXTRA(R)AND id > ::low EXTRA(R)*/"));
        self.setSql(t);
        EXPECT_EQ(self.params().find(QStringLiteral("low")), nullptr);
        self.paramByName(QStringLiteral("LIM"))
            .setAsInteger(self.paramByName(QStringLiteral("lim")).value().toInt() - 1);
    });
    q->setAfterOpen([&after](Query& self) { after = self.field(0).asInteger(); });
    q->open();
    EXPECT_EQ(after, 9);
}

TEST_F(QueryTest, ErrorsCarryTheDriverTextAndFirstLine) {
    struct Case {
        QString sql;
        const char* driverText;
    };
    const Case cases[] = {
        {QStringLiteral("SELECT * FROM KOVRA_FIN.NAO_EXISTE\nWHERE 1 = 1"), "no such table"},
        {QStringLiteral("\n  SELECT KOVRA.NAO_EXISTE(1) FROM DUAL"), "no such function"},
        {QStringLiteral("SELEC 1"), "syntax error"},
        {QStringLiteral("SELECT 1 FROM DUAL; DELETE FROM t"), "one statement"},
    };
    for (const Case& c : cases) {
        auto q = query(c.sql);
        if (const auto e = expectDbError([&] { q->open(); }, QLatin1String(c.driverText), c.sql)) {
            // Trimming comes before the cut at the line break, so text that starts with a blank
            // line still reports its SELECT line.
            EXPECT_EQ(e->statement(), c.sql.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed());
            EXPECT_FALSE(q->active());
        }
    }
    // The full count shows that the DELETE behind the semicolon never ran.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM t")), Variant(50));
}

TEST_F(QueryTest, FieldAndAliasErrors) {
    auto q = query(QStringLiteral("SELECT id FROM t"));
    q->open();
    EXPECT_THROW(q->fieldByName(QStringLiteral("nope")), DbError);
    // Comparing addresses shows that lookup by name and by index give the same field object.
    EXPECT_EQ(q->findField(QStringLiteral("ID")), &q->field(0));
    Query orphan(QStringLiteral("No_Such_Alias"));
    orphan.setSql(QStringLiteral("SELECT 1"));
    EXPECT_THROW(orphan.open(), DbError);
    Query closed(QStringLiteral("Data_Base"));
    EXPECT_THROW(closed.next(), DbError);
}

TEST_F(QueryTest, MisuseIsAUsageErrorAndADatabaseFailureIsNot) {
    Query closed(QStringLiteral("Data_Base"));
    EXPECT_THROW(closed.next(), DbUsageError);
    Query unnamed;
    unnamed.setSql(QStringLiteral("SELECT 1"));
    EXPECT_THROW(unnamed.open(), DbUsageError);
    auto q = query(QStringLiteral("SELECT id FROM t WHERE id = :id"));
    EXPECT_THROW(q->paramByName(QStringLiteral("nope")), DbUsageError);
    q->paramByName(QStringLiteral("id")).setAsInteger(1);
    q->open();
    EXPECT_THROW(q->fieldByName(QStringLiteral("nope")), DbUsageError);
    EXPECT_THROW(q->field(0).setValue(Variant(2)), DbUsageError);
    auto broken = query(QStringLiteral("SELECT nope FROM t"));
    // DbUsageError is itself a DbError, as the closed next() expected under both types shows, so
    // its handler must come first or the general one would swallow it.
    try {
        broken->open();
        ADD_FAILURE() << "no error";
    } catch (const DbUsageError& e) {
        ADD_FAILURE() << "a database failure reported as misuse: " << e.what();
    } catch (const DbError&) {
    }
}

TEST_F(QueryTest, ReopeningReusesTheStatementAndSeesNewParameters) {
    auto q = query(QStringLiteral("SELECT name FROM t WHERE id = :id"));
    // Going back to 3 after 7 would expose a value or row left over from an earlier pass. The
    // first close() hits a query that was never opened and must be harmless.
    for (int id : {3, 7, 3}) {
        q->close();
        q->paramByName(QStringLiteral("id")).setAsInteger(id);
        q->open();
        EXPECT_EQ(q->field(0).asString(), QStringLiteral("row %1").arg(id));
    }
}

} // namespace
} // namespace pendrec::db::test

namespace pendrec::db::test {
namespace {

// Unquoted names and expressions are upper-cased and a quoted alias keeps its case. The NVL column
// also loses its space, and even its literal becomes 'X'.
TEST_F(QueryTest, ColumnNamesAreOracles) {
    auto q =
        query(QStringLiteral("SELECT SYSDATE, USER, SYSDATE \"Data\", id, name nome, "
                             "KOVRA.PKG_KOVRA.GET_EMPRESA, NVL(name, 'x') FROM t WHERE id = 1"));
    q->open();
    EXPECT_EQ(q->fieldNames(), (QStringList{"SYSDATE", "USER", "Data", "ID", "NOME",
                                            "KOVRA.PKG_KOVRA.GET_EMPRESA", "NVL(NAME,'X')"}));
}

// Both queries stream and are stepped in turn, so a statement shared between them would make one
// skip rows of the other. a ends at 10 and b runs on alone to 20.
TEST_F(QueryTest, TwoQueriesOverTheSameTextRunSideBySide) {
    auto a = query(QStringLiteral("SELECT id FROM t WHERE id <= :n ORDER BY id"));
    auto b = query(QStringLiteral("SELECT id FROM t WHERE id <= :n ORDER BY id"));
    a->paramByName(QStringLiteral("n")).setAsInteger(10);
    b->paramByName(QStringLiteral("n")).setAsInteger(20);
    a->setUnidirectional(true);
    b->setUnidirectional(true);
    a->open();
    b->open();
    int na = 0, nb = 0;
    while (!a->eof() || !b->eof()) {
        if (!a->eof()) {
            EXPECT_EQ(a->field(0).asInteger(), ++na);
            a->next();
        }
        if (!b->eof()) {
            EXPECT_EQ(b->field(0).asInteger(), ++nb);
            b->next();
        }
    }
    EXPECT_EQ(na, 10);
    EXPECT_EQ(nb, 20);
}

TEST_F(QueryTest, CommitOutsideATransactionAndEmptyText) {
    // SQLite itself rejects a COMMIT with no transaction active, so execSql has to absorb that
    // case.
    auto commit = query(QStringLiteral("COMMIT"));
    EXPECT_NO_THROW(commit->execSql());
    // SQLite prepares comment-only text without an error and yields no statement, so the failure
    // has to be raised above it.
    auto empty = query(QStringLiteral("/* nothing here */"));
    EXPECT_THROW(empty->open(), DbError);
}

TEST_F(QueryTest, ClosingTheDatabaseClosesItsQueries) {
    auto q = query(QStringLiteral("SELECT id FROM t"));
    q->open();
    db_.reset(); // the component goes away first
    EXPECT_FALSE(q->active());
    EXPECT_THROW(q->open(), DbError) << "alias no longer registered";
}

} // namespace
} // namespace pendrec::db::test

namespace pendrec::db::test {
namespace {

TEST_F(QueryTest, ModeChangeWaitsForTheNextOpen) {
    auto q = query(QStringLiteral("SELECT id FROM t WHERE id <= 5 ORDER BY id"));
    q->open();
    q->next();
    q->next();
    // The cursor is on row 3 here, and prior() still finds row 2 because the mode in force is the
    // one taken at open.
    q->setUnidirectional(true); // an open query keeps its kept rows
    q->prior();
    EXPECT_EQ(q->field(0).asInteger(), 2);
    q->close();
    q->open();
    q->next();
    q->setUnidirectional(false); // and a streaming one keeps streaming
    q->next();
    EXPECT_EQ(q->field(0).asInteger(), 3);
    EXPECT_THROW(q->prior(), DbError);
}

} // namespace
} // namespace pendrec::db::test
