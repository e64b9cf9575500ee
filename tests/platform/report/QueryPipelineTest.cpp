/*
 * Prints a grouped report from an SQLite query to a PDF and checks its totals against sums that
 * SQLite computes itself. The fixture fills an in-memory table and attaches the connection to a
 * named Database, which the Query finds by that name. The text of the PDF is then searched for
 * each key and its formatted sum. The same test runs with reading ahead off and on, so both ways
 * must give the right totals.
 */
#include "ReportFixture.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/report/pipeline/QueryPipeline.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace pendrec;
using namespace pendrec::report;
using namespace pendrec::report::test;

namespace {

class QueryPipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &handle_), SQLITE_OK);
        exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, G TEXT, V REAL)");
        // One transaction spans the inserts; otherwise each of the 3000 would commit on its own.
        exec("BEGIN");
        // Spreads the rows over keys K0 to K6 with amounts from -300.00 to 699.99. Row 1 gives K1
        // and (7919 - 30000) / 100 = -220.81.
        for (int i = 0; i < 3000; ++i)
            exec(QStringLiteral("INSERT INTO T (G, V) VALUES ('K%1', %2)")
                     .arg(i % 7)
                     .arg((i * 7919 % 100000 - 30000) / 100.0, 0, 'f', 2)
                     .toUtf8());
        exec("COMMIT");
        db_ = std::make_unique<db::Database>(QStringLiteral("Report_Pipeline_Db"));
        db_->attach(handle_);
    }
    // The test opened the connection and closes it itself, after the Database attached to it is
    // gone.
    void TearDown() override {
        db_.reset();
        sqlite3_close(handle_);
    }
    void exec(const QByteArray& sql) {
        ASSERT_EQ(sqlite3_exec(handle_, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sql.constData();
    }
    // Per group: the sum in cents, computed by SQLite.
    std::vector<std::pair<QString, qint64>> expectedSums() {
        std::vector<std::pair<QString, qint64>> out;
        sqlite3_stmt* st = nullptr;
        // Each value is rounded to whole cents before summing, so the expected sums are integers
        // free of binary fractions.
        sqlite3_prepare_v2(handle_,
                           "SELECT G, SUM(CAST(ROUND(V * 100) AS INTEGER)) FROM T GROUP BY G "
                           "ORDER BY G",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            out.push_back(
                {QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                 sqlite3_column_int64(st, 1)});
        sqlite3_finalize(st);
        return out;
    }

    sqlite3* handle_ = nullptr;
    std::unique_ptr<db::Database> db_;
};

// Read on the run's thread and, as the report window has it, on a thread of its own.
class QueryPipelineReadAhead : public QueryPipelineTest,
                               public ::testing::WithParamInterface<bool> {};

TEST_P(QueryPipelineReadAhead, ReportOverAQueryTotalsLikeSql) {
    db::Query q(QStringLiteral("Report_Pipeline_Db"));
    // Groups break when G changes, so the rows of a key must arrive together.
    q.setSql(QStringLiteral("SELECT G, V FROM T ORDER BY G, ID"));
    q.open(); // the window opens its query before printing; the pipeline reopens it streaming
    QueryPipeline pipeline(&q);
    pipeline.setReadAhead(GetParam());

    Report r;
    r.setPipeline(&pipeline);
    Group* g = r.addGroup(QStringLiteral("ppGroup1"), QStringLiteral("G"));
    g->header()->setHeight(5);
    g->header()->add<DBText>(QStringLiteral("key"), QStringLiteral("G"))->setGeometry(0, 0, 30, 4);
    g->footer()->setHeight(5);
    auto* sum = g->footer()->add<Calc>(QStringLiteral("sum"), QStringLiteral("V"));
    sum->setGeometry(100, 0, 40, 4);
    sum->setDisplayFormat(QStringLiteral("#,0.00;(#,0.00)"));
    r.detail()->setHeight(0.5); // many rows a page, still several pages
    r.pageFooter()->setHeight(5);
    r.pageFooter()->add<SystemVariable>(QStringLiteral("pg"))->setGeometry(0, 0, 60, 4);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("q.pdf"));
    r.setDeviceType(QStringLiteral("PDFFile"));
    r.setOutputFileName(out);
    r.print();
    // Shows that the pipeline did reopen the query as a forward-only stream.
    EXPECT_TRUE(q.unidirectional());

    const QString text = pdfText(out);
    ASSERT_GT(r.pageCount(), 1);
    // Both markers take the page count, so this looks for the last page's footer, such as "Página
    // 5 de 5" in a run of five pages.
    EXPECT_TRUE(text.contains(QStringLiteral("Página %1 de %1").arg(r.pageCount())));
    const auto sums = expectedSums();
    ASSERT_EQ(sums.size(), 7u);
    for (const auto& [key, cents] : sums) {
        EXPECT_TRUE(text.contains(key)) << key.toStdString();
        EXPECT_TRUE(text.contains(money(cents)))
            << key.toStdString() << " " << money(cents).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, QueryPipelineReadAhead, ::testing::Bool());

} // namespace
