// Times the receivables-shaped report over generated rows: PDF output (two passes: page count,
// then drawing), and the screen viewer's first page. Prints one line per measurement.
#include "GeneratedPipeline.h"
#include "ShapedReport.h"

#include "platform/report/Report.h"
#include "platform/report/ReportViewer.h"
#include "platform/variant/FormatSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <sys/resource.h>

using namespace pendrec::report;

namespace {

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    pendrec::FormatSettings::process().decimalSeparator = QLatin1Char(',');
    pendrec::FormatSettings::process().thousandSeparator = QLatin1Char('.');
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: report_bench pdf|screen ROWS OUT.pdf\n");
        return 2;
    }
    const QString mode = args.at(1);
    const qint64 rows = args.at(2).toLongLong();
    const QString out = args.at(3);

    GeneratedPipeline pipeline(rows);
    auto report = makeShapedReport(&pipeline);
    QElapsedTimer t;
    t.start();
    if (mode == QLatin1String("pdf")) {
        report->setDeviceType(QStringLiteral("PDFFile"));
        report->setOutputFileName(out);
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
        const double first = t.nsecsElapsed() / 1e9;
        viewer.finishProducing();
        const double all = t.nsecsElapsed() / 1e9;
        std::printf("rows=%lld pages=%d first_page_s=%.3f all_pages_s=%.3f peak_mb=%.1f\n", rows,
                    viewer.pageCount(), first, all, peakRssKb() / 1024.0);
    }
    return 0;
}
