// Report::print: the one place that knows every output device, so it sits above them (the
// report's model and the layout run below know none of them).

#include "platform/report/model/Report.h"

#include "platform/report/ProgressLine.h"
#include "platform/report/layout/ReportRun.h"
#include "platform/report/model/Band.h"
#include "platform/report/model/Component.h"
#include "platform/report/model/Page.h"
#include "platform/report/model/SystemVariable.h"
#include "platform/report/output/JsonWriter.h"
#include "platform/report/output/PageCache.h"
#include "platform/report/output/PaintDevice.h"
#include "platform/report/output/PdfWriter.h"
#include "platform/report/output/ScreenDevice.h"
#include "platform/report/pipeline/ReportError.h"
#include "platform/report/printer/PrintQueue.h"
#include "platform/report/printer/PrinterDevice.h"
#include "platform/report/printer/PrinterJob.h"

#include <QPageLayout>
#include <QPrinter>
#include <QScopeGuard>
#include <climits>
#include <optional>

namespace pendrec::report {

namespace {

void applyPageLayout(QPagedPaintDevice& device, const Report& report) {
    const double w = report.paperWidth(), h = report.paperHeight();
    const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter,
                         report.paperName(), QPageSize::ExactMatch);
    device.setPageLayout(QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

// Pages produced between two looks at the progress line.
constexpr int kProgressPages = 20;

// The pages of a run written after another into the same PDF: numbered on from the pages
// before, and with bookmarks or without.
class ContinuedPdf : public PageSink {
public:
    ContinuedPdf(PdfWriter& writer, int pagesBefore, bool bookmarks)
        : writer_(writer), pagesBefore_(pagesBefore), bookmarks_(bookmarks) {}
    void pageDone(const Page& page, LayoutContext& ctx) override {
        Page numbered = page;
        numbered.number += pagesBefore_;
        writer_.pageDone(numbered, ctx);
    }
    bool outlineNode(const OutlineNode& node) override {
        if (!bookmarks_)
            return true;
        OutlineNode moved = node;
        moved.page += pagesBefore_;
        return writer_.outlineNode(moved);
    }

private:
    PdfWriter& writer_;
    int pagesBefore_;
    bool bookmarks_;
};

bool needsPageCount(const Report& report) {
    for (Band* b : report.bands())
        for (const auto& c : b->components())
            if (auto* sv = dynamic_cast<SystemVariable*>(c.get()); sv && sv->needsPageCount())
                return true;
    return false;
}

} // namespace

void Report::print() {
    cancelled_ = false;
    printDateTime_ =
        fixedPrintDateTime_.isValid() ? fixedPrintDateTime_ : QDateTime::currentDateTime();

    if (deviceType_ == QLatin1String("Screen")) {
        auto cache = std::make_shared<PageCache>();
        cache->setPageSize(paperWidth_, paperHeight_);
        ScreenDevice screen(cache);
        ReportRun run(*this, &screen);
        run.setReadAhead(true);
        run.step(INT_MAX);
        cache->setComplete(true);
        pageCache_ = std::move(cache);
        pageCount_ = run.pagesDone();
        outline_ = run.outline();
        return;
    }

    if (deviceType_ == QLatin1String("Printer") && PrinterDevice::outputHandler() &&
        PrinterDevice::outputHandler()(*this))
        return;

    // The run as data: no page is drawn, only measured, so that the groups break and the band
    // handlers run exactly as on paper.
    const QString json =
        deviceType_ == QLatin1String("Printer") ? PrinterDevice::jsonRedirect() : QString();
    if (deviceType_ == QLatin1String("JSONFile") || !json.isEmpty()) {
        const QString file = json.isEmpty() ? outputFile_ : json;
        if (file.isEmpty())
            throw ReportError("No output file name for the JSON file device");
        JsonWriter writer(*this, file);
        writer.open();
        ReportRun run(*this, nullptr);
        run.setObserver(&writer);
        run.setKeepOutline(false);
        run.setReadAhead(true);
        ProgressLine progress;
        if (progress.enabled()) {
            while (!run.step(kProgressPages))
                progress.show(run.rowsRead(), -1);
        } else {
            run.step(INT_MAX);
        }
        pageCount_ = run.pagesDone();
        outline_.clear();
        writer.close();
        progress.finish(run.rowsRead(), -1);
        return;
    }

    // A printer directed to a file by the deployment writes through the engine's own PDF writer,
    // like "PDFFile": no dialog, every page, group bookmarks.
    const QString redirect =
        deviceType_ == QLatin1String("Printer") ? PrinterDevice::pdfRedirect() : QString();
    if (deviceType_ == QLatin1String("PDFFile") || !redirect.isEmpty()) {
        const QString file = redirect.isEmpty() ? outputFile_ : redirect;
        if (file.isEmpty())
            throw ReportError("No output file name for the PDF file device");
        // The writer fills in the page count once the last page is out: one pass is enough.
        PdfWriter writer(file);
        writer.setTitle(documentTitle_.isEmpty() ? name_ : documentTitle_);
        writer.setPageSize(paperWidth_, paperHeight_);
        writer.open();
        int summaryPages = 0;
        if (drillDown_ || (!redirect.isEmpty() && PrinterDevice::pdfDrillDown())) {
            // The summary: the same run without detail lines, its bookmarks left to the detail.
            ContinuedPdf summary(writer, 0, false);
            ReportRun run(*this, &summary);
            run.setReadAhead(true);
            run.setGroupLinks(ReportRun::GroupLinks::Links);
            const bool detail = detail_->visible();
            detail_->setVisible(false);
            const auto restore = qScopeGuard([&] { detail_->setVisible(detail); });
            run.step(INT_MAX);
            summaryPages = run.pagesDone();
        }
        ContinuedPdf detail(writer, summaryPages, true);
        ReportRun run(*this, summaryPages > 0 ? static_cast<PageSink*>(&detail) : &writer);
        if (summaryPages > 0) {
            run.setGroupLinks(ReportRun::GroupLinks::Anchors);
            run.setCaptionLines(true);
        }
        run.setReadAhead(true);
        ProgressLine progress;
        if (progress.enabled()) {
            while (!run.step(kProgressPages))
                progress.show(run.rowsRead(), run.pagesDone());
        } else {
            run.step(INT_MAX);
        }
        pageCount_ = summaryPages + run.pagesDone();
        outline_ = run.outline();
        writer.close(outline_);
        progress.finish(run.rowsRead(), pageCount_);
        return;
    }

    // "Printer". A queue set by the deployment is checked before any work, and takes no dialog.
    const QString queue = PrinterDevice::queueRedirect();
    std::optional<int> copies;
    if (!queue.isEmpty()) {
        copies = PrinterDevice::queueCopies();
        PrintQueue(queue).checkReady();
    }
    // Paper cannot take a page count afterwards, so a measuring pass finds it first (the print
    // dialog needs it too, for its page range).
    const bool dialog = showPrintDialog_ && queue.isEmpty();
    int count = 0;
    if (needsPageCount(*this) || dialog) {
        ReportRun measure(*this, nullptr);
        measure.setReadAhead(true);
        measure.step(INT_MAX);
        count = measure.pagesDone();
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(documentTitle_.isEmpty() ? name_ : documentTitle_);
    applyPageLayout(printer, *this);
    if (!queue.isEmpty()) {
        printer.setPrinterName(queue);
        printer.setCopyCount(*copies);
    }
    if (dialog && !PrinterDevice::runDialog(printer, count)) {
        cancelled_ = true;
        return;
    }
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    PrinterJob job(printer);
    applyPageLayout(printer, *this);
    PaintDevice painter(&printer, from, to);
    painter.begin();
    ReportRun run(*this, &painter, count);
    run.setReadAhead(true);
    run.step(INT_MAX);
    painter.end();
    pageCount_ = run.pagesDone();
    outline_ = run.outline();
    job.submit(printer.docName());
}

} // namespace pendrec::report
