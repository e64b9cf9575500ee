/*
 * Holds a report's paper, bands and groups, finds its components by name, and runs it on the
 * chosen output device. print fixes the date and time, then takes one of three routes: pages into
 * a cache for the screen, a PDF file, or a real printer. Each route drives a ReportRun to its end
 * and copies the page count and outline from it. Only the printer route may need a measuring run
 * first, and only there can the user cancel.
 */
#include "platform/report/Report.h"

#include "platform/report/Band.h"
#include "platform/report/Component.h"
#include "platform/report/DataPipeline.h"
#include "platform/report/Group.h"
#include "platform/report/LayoutContext_p.h"
#include "platform/report/PageCache.h"
#include "platform/report/PaintDevice_p.h"
#include "platform/report/PdfWriter_p.h"
#include "platform/report/PrintQueue_p.h"
#include "platform/report/PrinterDevice.h"
#include "platform/report/PrinterJob_p.h"
#include "platform/report/ProgressLine.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportRun_p.h"
#include "platform/report/ScreenDevice_p.h"
#include "platform/report/SystemVariable.h"

#include <QPageLayout>
#include <QPrinter>
#include <climits>
#include <optional>

namespace pendrec::report {

namespace {

struct Paper {
    const char* name;
    double width, height; // portrait, mm
};

// The accented and plain spellings are separate entries because the comparison ignores case but
// not accents.
constexpr Paper kPapers[] = {
    {"A4", 210.0, 297.0},     {"A3", 297.0, 420.0},     {"A5", 148.0, 210.0},
    {"Ofício", 215.9, 355.6}, {"Oficio", 215.9, 355.6}, {"Legal", 215.9, 355.6},
    {"Carta", 215.9, 279.4},  {"Letter", 215.9, 279.4},
};

// QPageSize is given the portrait size and the orientation turns it: a report of 297 x 210 mm
// becomes a 210 x 297 mm page in landscape.
void applyPageLayout(QPagedPaintDevice& device, const Report& report) {
    const double w = report.paperWidth(), h = report.paperHeight();
    const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter,
                         report.paperName(), QPageSize::ExactMatch);
    device.setPageLayout(QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

} // namespace

Report::Report()
    : pageHeader_(std::make_unique<Band>(this, BandKind::PageHeader, QStringLiteral("HeaderBand"))),
      detail_(std::make_unique<Band>(this, BandKind::Detail, QStringLiteral("DetailBand"))),
      summary_(std::make_unique<Band>(this, BandKind::Summary, QStringLiteral("SummaryBand"))),
      pageFooter_(
          std::make_unique<Band>(this, BandKind::PageFooter, QStringLiteral("FooterBand"))) {
    setPaperName(QStringLiteral("A4"));
}

Report::~Report() = default;

// Keeps the current orientation: "A4" in landscape sets 297 x 210 mm. The caller's spelling is
// stored as the name, and an unknown paper throws before anything has changed.
void Report::setPaperName(const QString& paper) {
    for (const Paper& p : kPapers) {
        if (paper.compare(QString::fromUtf8(p.name), Qt::CaseInsensitive) == 0) {
            paperName_ = paper;
            const bool landscape = orientation_ == Orientation::Landscape;
            paperWidth_ = landscape ? p.height : p.width;
            paperHeight_ = landscape ? p.width : p.height;
            return;
        }
    }
    throw ReportError("Unknown paper '" + paper.toStdString() + "'");
}

void Report::setOrientation(Orientation o) {
    orientation_ = o;
    const bool wide = paperWidth_ > paperHeight_;
    // Swaps only when the sides disagree with the orientation, so setting the same one twice does
    // not turn the paper back.
    if ((o == Orientation::Landscape) != wide)
        std::swap(paperWidth_, paperHeight_);
}

void Report::setMargins(double leftMm, double topMm, double rightMm, double bottomMm) {
    marginLeft_ = leftMm;
    marginTop_ = topMm;
    marginRight_ = rightMm;
    marginBottom_ = bottomMm;
}

// The report owns the group through a pointer, so the returned address stays valid when more
// groups are added. The group's index is its position in order of creation.
Group* Report::addGroup(const QString& name, const QString& breakField) {
    groups_.push_back(std::make_unique<Group>(this, name, int(groups_.size())));
    groups_.back()->setBreakField(breakField);
    componentsChanged();
    return groups_.back().get();
}

Group* Report::findGroup(const QString& name) const {
    for (const auto& g : groups_)
        if (g->name().compare(name, Qt::CaseInsensitive) == 0)
            return g.get();
    return nullptr;
}

// Footers run in reverse so that groups nest: with groups A and B the order is page header, A
// header, B header, detail, B footer, A footer, summary, page footer.
std::vector<Band*> Report::bands() const {
    std::vector<Band*> out{pageHeader_.get()};
    for (const auto& g : groups_)
        out.push_back(g->header());
    out.push_back(detail_.get());
    for (auto it = groups_.rbegin(); it != groups_.rend(); ++it)
        out.push_back((*it)->footer());
    out.push_back(summary_.get());
    out.push_back(pageFooter_.get());
    return out;
}

Band* Report::findBand(const QString& name) const {
    for (Band* b : bands())
        if (b->name().compare(name, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

void Report::buildComponentIndex() const {
    ComponentIndex& index = componentIndex_;
    index.clear();
    for (Band* b : bands()) {
        for (const auto& c : b->components()) {
            const QString key = c->name().toCaseFolded();
            // The first component in band order keeps a name. A later one differing at most in
            // case enters neither map, so even its exact spelling finds the first.
            if (index.folded.contains(key))
                continue;
            index.folded.insert(key, c.get());
            index.exact.insert(c->name(), c.get());
        }
    }
    index.built = true;
}

Component* Report::findComponent(const QString& name) const {
    if (!componentIndex_.built)
        buildComponentIndex();
    // Handlers mostly spell names as they were created: no folding needed then.
    if (Component* c = componentIndex_.exact.value(name))
        return c;
    return componentIndex_.folded.value(name.toCaseFolded());
}

bool Report::reprinting() const {
    return context_ && context_->reprinting();
}

// Gives Null when no context or pipeline is set, and also for a field the context does not know.
Variant Report::fieldValue(const QString& field) const {
    if (!context_ || !pipeline_)
        return Variant::null();
    const int i = context_->findField(field);
    return i < 0 ? Variant::null() : context_->value(i);
}

void Report::setDeviceType(const QString& device) {
    // Device names are case-sensitive, unlike paper, band and component names.
    if (device != QLatin1String("Screen") && device != QLatin1String("Printer") &&
        device != QLatin1String("PDFFile"))
        throw ReportError("Unknown output device '" + device.toStdString() + "'");
    deviceType_ = device;
}

namespace {

// Pages produced between two looks at the progress line.
constexpr int kProgressPages = 20;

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
    // Taken once for the whole print, so every page shows the same moment; a valid fixed date and
    // time replaces the clock.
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
        // Published only after the run has finished: if it throws, the previous cache, page count
        // and outline stay in place.
        pageCache_ = std::move(cache);
        pageCount_ = run.pagesDone();
        outline_ = run.outline();
        return;
    }

    // A handler that returns true has taken over the whole output, and the page count and outline
    // are then not updated here. False continues with the routes below.
    if (deviceType_ == QLatin1String("Printer") && PrinterDevice::outputHandler() &&
        PrinterDevice::outputHandler()(*this))
        return;

    // A printer directed to a file by the deployment writes through the engine's own PDF writer,
    // like "PDFFile": no dialog, every page, group bookmarks.
    const QString redirect =
        deviceType_ == QLatin1String("Printer") ? PrinterDevice::pdfRedirect() : QString();
    if (deviceType_ == QLatin1String("PDFFile") || !redirect.isEmpty()) {
        // The redirection is read only for "Printer", so it never overrides the file name of a
        // "PDFFile" report.
        const QString file = redirect.isEmpty() ? outputFile_ : redirect;
        if (file.isEmpty())
            throw ReportError("No output file name for the PDF file device");
        // The writer fills in the page count once the last page is out: one pass is enough.
        PdfWriter writer(file);
        writer.setTitle(documentTitle_.isEmpty() ? name_ : documentTitle_);
        writer.setPageSize(paperWidth_, paperHeight_);
        writer.open();
        ReportRun run(*this, &writer);
        run.setReadAhead(true);
        ProgressLine progress;
        if (progress.enabled()) {
            // Runs in slices of 20 pages to give the progress line a turn; step returns true when
            // the report is finished.
            while (!run.step(kProgressPages))
                progress.show(run.rowsRead(), run.pagesDone());
        } else {
            run.step(INT_MAX);
        }
        pageCount_ = run.pagesDone();
        outline_ = run.outline();
        // The bookmarks are known only after the last page, so the outline is handed over on
        // closing.
        writer.close(outline_);
        progress.finish(run.rowsRead(), pageCount_);
        return;
    }

    // "Printer". A queue set by the deployment is checked before any work, and takes no dialog.
    const QString queue = PrinterDevice::queueRedirect();
    // Filled exactly when a queue is set, the same condition under which it is dereferenced below.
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
        // With no device the run lays out the pages without drawing them; only the count is used.
        ReportRun measure(*this, nullptr);
        measure.setReadAhead(true);
        measure.step(INT_MAX);
        count = measure.pagesDone();
    }

    QPrinter printer(QPrinter::HighResolution);
    // Puts the origin at the paper's corner instead of that of the printable area.
    printer.setFullPage(true);
    printer.setDocName(documentTitle_.isEmpty() ? name_ : documentTitle_);
    applyPageLayout(printer, *this);
    if (!queue.isEmpty()) {
        printer.setPrinterName(queue);
        printer.setCopyCount(*copies);
    }
    // Cancelling leaves the page count and outline of the previous print untouched.
    if (dialog && !PrinterDevice::runDialog(printer, count)) {
        cancelled_ = true;
        return;
    }
    // Both stay 0 unless the user chose a page range.
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    PrinterJob job(printer);
    // Applied again because the dialog may have changed the paper or orientation, while the pages
    // are laid out for the report's own size.
    applyPageLayout(printer, *this);
    PaintDevice painter(&printer, from, to);
    painter.begin();
    ReportRun run(*this, &painter, count);
    run.setReadAhead(true);
    run.step(INT_MAX);
    // Painting must end before the job is submitted, since that is when the printer completes the
    // document.
    painter.end();
    pageCount_ = run.pagesDone();
    outline_ = run.outline();
    job.submit(printer.docName());
}

} // namespace pendrec::report
