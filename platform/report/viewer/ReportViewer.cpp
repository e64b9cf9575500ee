/*
 * Runs a report through ReportRun into a PageCache and shows one page of it at a time in a scroll
 * area. producePages() makes page 1 within the call, then a timer drives produceChunk() until the
 * run finishes or fails. openGroup() ends that run first, then swaps cache_ for the group's pages
 * and stacks the old view for back() to restore. Changes of page, zoom or size reach the screen
 * through updatePageWidget(). setStatus() with an empty text derives the status from the current
 * members, so it is called after they have changed.
 */
#include "platform/report/viewer/ReportViewer.h"

#include "platform/report/layout/ReportRun.h"
#include "platform/report/model/Report.h"
#include "platform/report/model/Units.h"
#include "platform/report/output/PageCache.h"
#include "platform/report/output/ScreenDevice.h"
#include "platform/report/viewer/PageWidget_p.h"

#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace pendrec::report {

namespace {
constexpr int kChunkMillis = 40; // production time per event-loop turn
}

ReportViewer::ReportViewer(QWidget* parent)
    : QWidget(parent), scroll_(new QScrollArea(this)), pageWidget_(new PageWidget),
      timer_(new QTimer(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    scroll_->setObjectName(QStringLiteral("scrollBox"));
    // The page widget keeps the size its scale gives it, and the scroll bars cover what exceeds
    // the viewport.
    scroll_->setWidgetResizable(false);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    // The scroll area takes ownership here, which is why the page widget was created without a
    // parent.
    scroll_->setWidget(pageWidget_);
    scroll_->verticalScrollBar()->setSingleStep(20);
    scroll_->horizontalScrollBar()->setSingleStep(20);
    // An interval of zero fires once the waiting events are handled, so input and painting get
    // their turn between chunks.
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, &ReportViewer::produceChunk);
    connect(pageWidget_, &PageWidget::linkActivated, this, &ReportViewer::openGroup);
    connect(pageWidget_, &PageWidget::backRequested, this, &ReportViewer::back);
    auto* backKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    backKey->setContext(Qt::WindowShortcut);
    connect(backKey, &QShortcut::activated, this, &ReportViewer::back);
    setStatus(QString());
}

QWidget* ReportViewer::pageWidget() const {
    return pageWidget_;
}

// The group is run to its end before the view changes, so a group run that throws leaves the page
// shown and the back stack as they were.
void ReportViewer::openGroup(const PageLink& link) {
    if (!report_ || !cache_)
        return;
    try {
        // The group's run goes over the same report: the report's own run ends first.
        finishProducing();
        auto cache = std::make_shared<PageCache>();
        cache->setPageSize(report_->paperWidth(), report_->paperHeight());
        ScreenDevice screen(cache);
        ReportRun run(*report_, &screen);
        run.setGroupLinks(ReportRun::GroupLinks::Links);
        run.setGroupKeys(link.keys);
        run.step(INT_MAX);
        cache->setComplete(true);
        backStack_.push_back({cache_, page_, scroll_->horizontalScrollBar()->value(),
                              scroll_->verticalScrollBar()->value(), caption_});
        cache_ = std::move(cache);
        caption_ = link.caption;
    } catch (const std::exception& e) {
        emit errorOccurred(QString::fromUtf8(e.what()));
        return;
    }
    page_ = 1;
    updatePageWidget();
    // A scroll bar clamps values to its current range, so positions are set only after the page
    // widget has its new page and scale.
    scroll_->horizontalScrollBar()->setValue(0);
    scroll_->verticalScrollBar()->setValue(0);
    setStatus(QString());
    emit pageChanged();
}

// Returns false when there is no view to return to. The group's pages are not stacked, so opening
// the same link again runs the group again.
bool ReportViewer::back() {
    if (backStack_.empty())
        return false;
    View view = std::move(backStack_.back());
    backStack_.pop_back();
    cache_ = std::move(view.cache);
    caption_ = view.caption;
    page_ = view.page;
    updatePageWidget();
    scroll_->horizontalScrollBar()->setValue(view.x);
    scroll_->verticalScrollBar()->setValue(view.y);
    setStatus(QString());
    emit pageChanged();
    return true;
}

// Defined here because the header only forward-declares ReportRun and PageSink, and unique_ptr
// needs the complete types to delete them.
ReportViewer::~ReportViewer() = default;

void ReportViewer::setReport(Report* report) {
    timer_->stop();
    // The run was given a raw pointer to the sink, so it goes before the sink does.
    run_.reset();
    sink_.reset();
    backStack_.clear();
    caption_.clear();
    report_ = report;
    cache_.reset();
    page_ = 0;
    pageWidget_->setPage(nullptr, -1);
}

bool ReportViewer::busy() const {
    return run_ && !run_->finished();
}

int ReportViewer::pageCount() const {
    return cache_ ? cache_->count() : 0;
}

void ReportViewer::producePages() {
    if (!report_)
        return;
    timer_->stop();
    // The old run must end before sink_ is replaced below, since it still points to the old sink.
    run_.reset();
    failed_ = false;
    backStack_.clear();
    caption_.clear();
    cache_ = std::make_shared<PageCache>();
    cache_->setPageSize(report_->paperWidth(), report_->paperHeight());
    sink_ = std::make_unique<ScreenDevice>(cache_);
    report_->printDateTime_ = report_->fixedPrintDateTime_.isValid() ? report_->fixedPrintDateTime_
                                                                     : QDateTime::currentDateTime();
    report_->pageCache_ = cache_;
    run_ = std::make_unique<ReportRun>(*report_, sink_.get());
    run_->setGroupLinks(ReportRun::GroupLinks::Links);
    // Page 1 first, shown at once; the rest follows on the event loop.
    step(1);
    page_ = 1;
    updatePageWidget();
    // A report of one page is already finished here; produceChunk() then only does the closing
    // work, and the timer is not needed.
    if (run_->finished())
        produceChunk();
    else
        timer_->start();
    emit pageChanged();
}

// The clock is read between pages, so a chunk may overrun its time: with pages of 15 ms, steps
// begin at 0, 15 and 30 ms and the chunk ends at 45. Errors go out as a signal because the usual
// caller is the timer, where nothing could catch them.
void ReportViewer::produceChunk() {
    if (!run_)
        return;
    QElapsedTimer t;
    t.start();
    try {
        while (!run_->finished() && t.elapsed() < kChunkMillis)
            run_->step(1);
    } catch (const std::exception& e) {
        stopOnError();
        emit errorOccurred(QString::fromUtf8(e.what()));
        return;
    }
    if (run_->finished()) {
        timer_->stop();
        cache_->setComplete(true);
        report_->pageCount_ = cache_->count();
        report_->outline_ = run_->outline();
        pageWidget_->update();
    }
    setStatus(QString());
}

// Runs all remaining pages in one step, then calls produceChunk(), which finds the run finished
// and only records the totals. An error in the step is thrown to the caller after stopOnError().
void ReportViewer::finishProducing() {
    if (!busy())
        return;
    timer_->stop();
    step(INT_MAX);
    produceChunk();
}

void ReportViewer::firstPage() {
    gotoPage(1);
}
void ReportViewer::priorPage() {
    gotoPage(page_ - 1);
}
void ReportViewer::nextPage() {
    gotoPage(page_ + 1);
}

void ReportViewer::lastPage() {
    // pageCount() counts only pages already produced, so the run must end before the last page is
    // known.
    finishProducing();
    gotoPage(pageCount());
}

void ReportViewer::gotoPage(int page) {
    if (!cache_)
        return;
    // A page not produced yet is produced now.
    while (busy() && page > cache_->count())
        step(1);
    // The loop above may have ended the run before the timer could; the closing work is done now,
    // so the cache is marked complete.
    if (run_ && run_->finished() && !cache_->complete())
        produceChunk();
    // With 9 pages, 0 becomes 1 and 12 becomes 9. The inner max keeps the clamp's bounds in order
    // when the cache is empty.
    const int target = std::clamp(page, 1, std::max(1, cache_->count()));
    if (target == page_)
        return;
    page_ = target;
    updatePageWidget();
    scroll_->verticalScrollBar()->setValue(0);
    setStatus(QString());
    emit pageChanged();
}

void ReportViewer::print() {
    if (!report_)
        return;
    // Printing runs the report again over the same components: the screen run ends first.
    finishProducing();
    // The report's own device type is put back on both paths, whether printing succeeds or throws.
    const QString device = report_->deviceType();
    report_->setDeviceType(QStringLiteral("Printer"));
    try {
        report_->print();
    } catch (...) {
        report_->setDeviceType(device);
        throw;
    }
    report_->setDeviceType(device);
}

void ReportViewer::setZoomMode(ZoomMode mode) {
    zoomMode_ = mode;
    updatePageWidget();
}

void ReportViewer::setZoomPercentage(int percent) {
    zoomPercent_ = std::max(1, percent);
    zoomMode_ = ZoomMode::Percentage;
    updatePageWidget();
}

// The result is in pixels per millimetre. With a viewport 900 wide and 654 high, a dead space of
// 30 and a 210 by 297 page, the width gives 840 / 210 = 4 and the height 594 / 297 = 2, so
// PageWidth uses 4 and WholePage 2. The max with 1 keeps the scale positive in a tiny viewport.
double ReportViewer::scale() const {
    const double w = cache_ ? cache_->pageWidth() : (report_ ? report_->paperWidth() : 210.0);
    const double h = cache_ ? cache_->pageHeight() : (report_ ? report_->paperHeight() : 297.0);
    const QSize vp = scroll_->viewport()->size();
    const double byWidth = std::max(1, vp.width() - 2 * deadSpace_) / w;
    switch (zoomMode_) {
    case ZoomMode::PageWidth:
        return byWidth;
    case ZoomMode::WholePage:
        return std::min(byWidth, std::max(1, vp.height() - 2 * deadSpace_) / h);
    case ZoomMode::Percentage:
        break;
    }
    return logicalDpiX() / kMmPerInch * zoomPercent_ / 100.0;
}

void ReportViewer::setHighlights(std::vector<QRectF> areas, int current) {
    // An index outside the list, such as -1, scrolls nothing. The area is read here, before the
    // list is moved into the page widget.
    if (current >= 0 && current < int(areas.size())) {
        const QPointF c = pageWidget_->toWidget(areas[current].center());
        scroll_->ensureVisible(int(c.x()), int(c.y()), 50, 50);
    }
    pageWidget_->setHighlights(std::move(areas), current);
}

void ReportViewer::setDeadSpace(int pixels) {
    deadSpace_ = std::max(0, pixels);
    updatePageWidget();
}

void ReportViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updatePageWidget();
}

void ReportViewer::updatePageWidget() {
    // page_ counts from 1 and the page widget from 0, so page_ 0 (nothing shown) becomes -1.
    pageWidget_->setPage(cache_, page_ - 1);
    pageWidget_->setScale(scale(), deadSpace_);
}

// A run that fails keeps the pages it made; the caller hears of the error.
void ReportViewer::step(int pages) {
    try {
        run_->step(pages);
    } catch (...) {
        stopOnError();
        throw;
    }
}

// Dropping the run makes busy() false while cache_ keeps its pages. failed_ must be set before
// setStatus(), which reads it.
void ReportViewer::stopOnError() {
    timer_->stop();
    run_.reset();
    failed_ = true;
    setStatus(QString());
}

void ReportViewer::setStatus(const QString& text) {
    QString s = text;
    if (s.isEmpty()) {
        if (!cache_ || page_ == 0)
            s = QStringLiteral("...");
        else if (failed_)
            s = QStringLiteral("Página %1 de %2 - relatório incompleto")
                    .arg(page_)
                    .arg(cache_->count());
        else if (busy())
            s = QStringLiteral("Página %1 de %2").arg(page_).arg(cache_->count()) + QChar(0x2026);
        else
            s = QStringLiteral("Página %1 de %2").arg(page_).arg(cache_->count());
    }
    if (text.isEmpty() && !backStack_.empty() && !caption_.isEmpty())
        s += QStringLiteral(" - ") + caption_;
    // The signal goes out only for a text that differs, so callers may refresh the status freely.
    if (s == status_)
        return;
    status_ = s;
    emit statusChanged();
}

} // namespace pendrec::report
