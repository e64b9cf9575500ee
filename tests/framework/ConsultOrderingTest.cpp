/*
 * Checks how a click on a column title reorders a query, at three depths. The text rule is first
 * compared as plain lists of lines. Clicks then run against an in-memory SQLite table, to see the
 * query reopened, the wait cursor set and removed, and what remains after a failed reopen. Last, a
 * grid header's signal drives the same path. The three rows sort differently by CODIGO and by
 * NOME, so the names read back tell which ordering was applied.
 */
#include "framework/TF_Consult_Form5.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/forms/DBGrid.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

using namespace pendrec;
using framework::TF_Consult_Form5;

namespace {

const QString W = QStringLiteral("/* Clausula WHERE */");
// A plain comment to SQLite, but the cut point for the ordering rule, which looks for this text
// within the lines.
const QString O = QStringLiteral("/* Clausula ORDER BY */");

// The cut falls at the last ordering marker. With two of them, the first ORDER BY "A" stays, while
// "B" and the tail give way to "C". A line that merely contains the marker is replaced whole by
// the bare marker, and the WHERE marker is added only when no ordering marker was found.
struct MarkerCase {
    const char* name;
    QStringList before;
    QString field;
    QStringList after;
};

TEST(ColumnTitleOrdering, MarkerRules) {
    const QString select = QStringLiteral("SELECT * FROM (SELECT CODIGO, NOME FROM T)");
    const MarkerCase cases[] = {
        {"no marker: three lines added",
         {select},
         QStringLiteral("NOME"),
         {select, W, O, QStringLiteral("ORDER BY \"NOME\"")}},
        {"one marker: the old ordering replaced",
         {select, W, QStringLiteral("WHERE CODIGO > 1"), O, QStringLiteral("ORDER BY \"NOME\"")},
         QStringLiteral("CODIGO"),
         {select, W, QStringLiteral("WHERE CODIGO > 1"), O, QStringLiteral("ORDER BY \"CODIGO\"")}},
        {"two markers: everything from the second on is lost",
         {select, W, O, QStringLiteral("ORDER BY \"A\""), O, QStringLiteral("ORDER BY \"B\""),
          QStringLiteral("-- tail")},
         QStringLiteral("C"),
         {select, W, O, QStringLiteral("ORDER BY \"A\""), O, QStringLiteral("ORDER BY \"C\"")}},
        {"marker inside a longer line",
         {select, QStringLiteral("  ") + O + QStringLiteral(" ORDER BY 1")},
         QStringLiteral("NOME"),
         {select, O, QStringLiteral("ORDER BY \"NOME\"")}},
        {"a double quote in the name is doubled",
         {select},
         QStringLiteral("A\"B"),
         {select, W, O, QStringLiteral("ORDER BY \"A\"\"B\"")}},
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TF_Consult_Form5::ordenaPorColuna(c.before, c.field), c.after);
    }
}

// An in-memory database under the alias the library's queries name.
class ConsultQuery : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &handle_), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(handle_,
                               "CREATE TABLE T (CODIGO INTEGER, NOME TEXT);"
                               "INSERT INTO T VALUES (1, 'Carlos'), (2, 'Ana'), (3, 'Beto');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        db_ = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        db_->attach(handle_);
        query_ = std::make_unique<db::Query>(QStringLiteral("Data_Base"));
        // Set but not opened, so the first click in a test has to open the query itself.
        query_->setSql(QStringList{QStringLiteral("SELECT * FROM (SELECT CODIGO, NOME FROM T)"), W,
                                   O, QStringLiteral("ORDER BY \"CODIGO\"")});
        window_ = std::make_unique<TF_Consult_Form5>();
    }
    void TearDown() override {
        // The order matters: the window goes before the query its grid may show, the query before
        // its database, and the handle is closed last, since sqlite3_close refuses while
        // statements are still pending.
        window_.reset();
        query_.reset();
        db_.reset();
        sqlite3_close(handle_);
    }
    QStringList column(const char* field) {
        QStringList values;
        // Rewinds first, so it can be called wherever the query stands, and leaves it past its
        // last row.
        for (query_->first(); !query_->eof(); query_->next())
            values << query_->fieldByName(QString::fromLatin1(field)).asString();
        return values;
    }

    sqlite3* handle_ = nullptr;
    std::unique_ptr<db::Database> db_;
    std::unique_ptr<db::Query> query_;
    std::unique_ptr<TF_Consult_Form5> window_;
};

TEST_F(ConsultQuery, TwoTitleClicksLeaveOnlyTheLastOrdering) {
    bool hourglass = false;
    // The wait cursor exists only during the reopen, so it has to be sampled from inside it; after
    // the click there is nothing left to see. The null test comes first because overrideCursor()
    // returns null when none is set.
    query_->setBeforeOpen([&](db::Query&) {
        hourglass = QApplication::overrideCursor() &&
                    QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    });
    window_->CliqueTitulo(*query_, QStringLiteral("NOME"));
    EXPECT_TRUE(query_->active());
    EXPECT_TRUE(hourglass);
    EXPECT_EQ(column("NOME"), (QStringList{"Ana", "Beto", "Carlos"}));

    window_->CliqueTitulo(*query_, QStringLiteral("CODIGO"));
    // A count of 1 shows that the second click replaced the first click's ordering instead of
    // stacking another below it.
    EXPECT_EQ(query_->sql().count(O), 1);
    EXPECT_EQ(query_->sql().last(), QStringLiteral("ORDER BY \"CODIGO\""));
    EXPECT_EQ(column("NOME"), (QStringList{"Carlos", "Ana", "Beto"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ConsultQuery, AFailedReopenRestoresTheCursorAndKeepsTheNewText) {
    // Two ordering markers: the first ORDER BY survives the click and the new one is added
    // after it, which the database refuses.
    query_->setSql(QStringList{QStringLiteral("SELECT * FROM (SELECT CODIGO, NOME FROM T)"), W, O,
                               QStringLiteral("ORDER BY \"CODIGO\""), O,
                               QStringLiteral("ORDER BY \"NOME\"")});
    EXPECT_THROW(window_->CliqueTitulo(*query_, QStringLiteral("NOME")), db::DbError);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Skips the SELECT and the two markers, leaving the part that holds both orderings.
    EXPECT_EQ(query_->sql().mid(3), (QStringList{QStringLiteral("ORDER BY \"CODIGO\""), O,
                                                 QStringLiteral("ORDER BY \"NOME\"")}));
    EXPECT_FALSE(query_->active());
}

TEST_F(ConsultQuery, ATitleClickOnTheGridReordersItsQuery) {
    // The window is the grid's parent and deletes it, which happens in TearDown while the query
    // still exists.
    auto* grid = new forms::DBGrid(window_.get());
    grid->setQuery(query_.get());
    window_->bindTitleClick(grid);
    query_->open();
    const auto shown = [&] {
        QStringList names;
        // A hidden grid reads only what the query has fetched: read on as a scrolling one would.
        while (grid->model()->canFetchMore({}))
            grid->model()->fetchMore({});
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            names << grid->model()->index(r, 1).data().toString();
        return names;
    };
    EXPECT_EQ(shown(), (QStringList{"Carlos", "Ana", "Beto"}));
    // Emitting the signal by hand works even on a header that ignores the mouse, so clickability
    // needs its own check.
    EXPECT_TRUE(grid->horizontalHeader()->sectionsClickable());

    // Sections count from 0: CODIGO is 0 and NOME is 1, the same column that shown() reads.
    emit grid->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(query_->sql().last(), QStringLiteral("ORDER BY \"NOME\""));
    EXPECT_EQ(shown(), (QStringList{"Ana", "Beto", "Carlos"}));
    // After the reopen the grid's current row and the query's current record must agree: row 0 is
    // Ana in both.
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(query_->fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("Ana"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
