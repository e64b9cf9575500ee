// Times the receivables-shaped report over generated rows: PDF output (one pass, the page count
// filled in at the end), and the screen viewer's first page. Prints one line per measurement.
#include "GeneratedPipeline.h"
#include "ShapedReport.h"

#include "platform/report/model/Report.h"
#include "platform/report/viewer/ReportViewer.h"
#include "platform/variant/FormatSettings.h"

#ifdef PENDREC_BENCH_SQLITE
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/report/pipeline/QueryPipeline.h"
#include <QTemporaryDir>
#include <sqlite3.h>
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <sys/resource.h>

using namespace pendrec::report;

namespace {

// ru_maxrss is the high-water mark of the whole process, in kilobytes on Linux, so it includes Qt
// start-up and, in sqlite mode, the filling of the table. Callers divide by 1024 to print
// megabytes.
long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

#ifdef PENDREC_BENCH_SQLITE
// Copies the generated rows into a SQLite table (dates as ISO text, money as REAL, as the ERP
// database holds them).
void fillTable(sqlite3* db, std::int64_t rows) {
    GeneratedPipeline gen(rows);
    const QStringList names = gen.fieldNames();
    // Both statements grow together, one column and one placeholder per field. Two fields A and B
    // give "CREATE TABLE R (A, B" and "INSERT INTO R VALUES (?, ?"; the closing bracket is added
    // where each is used. The columns get no declared type, so SQLite keeps every value as it was
    // bound.
    QString create = QStringLiteral("CREATE TABLE R (");
    QString insert = QStringLiteral("INSERT INTO R VALUES (");
    for (int i = 0; i < names.size(); ++i) {
        create += (i ? QStringLiteral(", ") : QString()) + names[i];
        insert += i ? QStringLiteral(", ?") : QStringLiteral("?");
    }
    sqlite3_exec(db, (create + QStringLiteral(")")).toUtf8().constData(), nullptr, nullptr,
                 nullptr);
    // One transaction around all the inserts; otherwise SQLite would commit each row on its own,
    // which is far slower.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, (insert + QStringLiteral(")")).toUtf8().constData(), -1, &st, nullptr);
    for (gen.first(); !gen.eof(); gen.next()) {
        for (int i = 0; i < names.size(); ++i) {
            const pendrec::Variant v = gen.value(i);
            switch (v.type()) {
            case pendrec::VarType::Integer:
                // SQLite numbers parameters from 1 while the pipeline numbers fields from 0, hence
                // i + 1 in each bind.
                sqlite3_bind_int64(st, i + 1, v.toInt64());
                break;
            case pendrec::VarType::Currency:
                sqlite3_bind_double(st, i + 1, v.toDouble());
                break;
            case pendrec::VarType::Date:
                // The UTF-8 buffer is a temporary that dies at the end of this statement, so
                // SQLITE_TRANSIENT is needed to make SQLite take its own copy.
                sqlite3_bind_text(st, i + 1, v.toDateTime().toIso().toUtf8().constData(), -1,
                                  SQLITE_TRANSIENT);
                break;
            default:
                sqlite3_bind_text(st, i + 1, v.toString().toUtf8().constData(), -1,
                                  SQLITE_TRANSIENT);
            }
        }
        sqlite3_step(st);
        // The statement must be reset before it can be bound and stepped again. Old bindings
        // survive a reset, but every branch of the switch binds, so no value carries over from the
        // previous row.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}
#endif

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Brazilian separators for the whole process: with the report's money format, 1234.5 prints as
    // 1.234,50.
    pendrec::FormatSettings::process().decimalSeparator = QLatin1Char(',');
    pendrec::FormatSettings::process().thousandSeparator = QLatin1Char('.');
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: report_bench pdf|screen|sqlite ROWS OUT.pdf\n");
        return 2;
    }
    const QString mode = args.at(1);
    // toLongLong gives 0 for text that is not a number, which means a run over no rows.
    const qint64 rows = args.at(2).toLongLong();
    const QString out = args.at(3);

    // The report keeps only a pointer to the pipeline, so the pipeline is declared first and
    // destroyed last.
    GeneratedPipeline pipeline(rows);
    auto report = makeShapedReport(&pipeline);
    // Started after the layout is built, so building it does not count in the pdf and screen
    // figures.
    QElapsedTimer t;
    t.start();
#ifdef PENDREC_BENCH_SQLITE
    if (mode == QLatin1String("sqlite")) {
        // The rows come through the database engine's query, streaming (timing starts after
        // the table is filled).
        QTemporaryDir dir;
        sqlite3* handle = nullptr;
        sqlite3_open(dir.filePath(QStringLiteral("rows.db")).toUtf8().constData(), &handle);
        fillTable(handle, rows);
        pendrec::db::Database db(QStringLiteral("Bench_Db"));
        db.attach(handle);
        pendrec::db::Query query(QStringLiteral("Bench_Db"));
        // ROWID order is insertion order, so the report meets the rows, and therefore the group
        // breaks, in the same sequence as the generator gives them.
        query.setSql(QStringLiteral("SELECT * FROM R ORDER BY ROWID"));
        QueryPipeline qp(&query);
        report->setPipeline(&qp);
        report->setDeviceType(QStringLiteral("PDFFile"));
        report->setOutputFileName(out);
        t.restart();
        report->print();
        const double s = t.nsecsElapsed() / 1e9;
        std::printf(
            "rows=%lld pages=%d seconds=%.3f pages_per_s=%.0f peak_mb=%.1f (sqlite query)\n", rows,
            report->pageCount(), s, report->pageCount() / s, peakRssKb() / 1024.0);
        // Order matters: sqlite3_close refuses a connection that still has open statements, so the
        // query closes first, then the Database lets go of the handle, and only then is the handle
        // closed.
        query.close();
        db.detach();
        sqlite3_close(handle);
        return 0;
    }
#endif
    if (mode == QLatin1String("pdf")) {
        report->setDeviceType(QStringLiteral("PDFFile"));
        report->setOutputFileName(out);
        // A dialog would wait for a user, and the wait would count in the measured time.
        report->setShowPrintDialog(false);
        report->print();
        const double s = t.nsecsElapsed() / 1e9;
        std::printf("rows=%lld pages=%d seconds=%.3f pages_per_s=%.0f peak_mb=%.1f pdf_mb=%.1f\n",
                    rows, report->pageCount(), s, report->pageCount() / s, peakRssKb() / 1024.0,
                    QFileInfo(out).size() / 1048576.0);
    } else {
        ReportViewer viewer;
        viewer.resize(1200, 800);
        viewer.setReport(report.get());
        viewer.producePages();
        // Both viewer times run from the same start, so the second includes the first: 0.2 s for
        // the first page and 1.8 s for the rest print as 0.200 and 2.000.
        const double first = t.nsecsElapsed() / 1e9;
        viewer.finishProducing();
        const double all = t.nsecsElapsed() / 1e9;
        std::printf("rows=%lld pages=%d first_page_s=%.3f all_pages_s=%.3f peak_mb=%.1f\n", rows,
                    viewer.pageCount(), first, all, peakRssKb() / 1024.0);
    }
    return 0;
}
