/*
 * Lays a report out into pages row by row, or only measures it when there is no sink. step()
 * starts the run on first use and then takes one row at a time: a changed break field closes
 * groups and opens new ones, the sums take the row in, and the detail band is printed. Bands are
 * printed through printBand, which moves y_ down the page and calls newPage when a band no longer
 * fits; endPage hands the page to the sink. These steps share y_, bodyBottom_, pageHasBody_ and
 * openLevels_, so the order in which those change decides where pages break and which headers
 * repeat.
 */
#include "platform/report/layout/ReportRun.h"

#include "platform/report/layout/PageSink.h"
#include "platform/report/model/Band.h"
#include "platform/report/model/Calc.h"
#include "platform/report/model/Component.h"
#include "platform/report/model/Group.h"
#include "platform/report/model/Label.h"
#include "platform/report/model/Units.h"
#include "platform/report/pipeline/ReportError.h"

#include <algorithm>
#include <climits>

namespace pendrec::report {

namespace {
// Slack in mm for height comparisons, so that rounding in summed heights does not push out a band
// that just fits.
constexpr double kEpsilon = 1e-6;
}

PageSink::~PageSink() = default;

// By default a sink declines the node, which makes the run keep it in outline_.
bool PageSink::outlineNode(const OutlineNode&) {
    return false;
}

RunObserver::~RunObserver() = default;
void RunObserver::runStarted(LayoutContext&) {}
void RunObserver::groupStarted(const Group&, const QString&, const BandPlace&, LayoutContext&) {}
void RunObserver::detailRow(const BandPlace&, LayoutContext&) {}
void RunObserver::groupEnded(const Group&, const BandPlace&, LayoutContext&) {}
void RunObserver::runEnded(const BandPlace&, LayoutContext&) {}

ReportRun::ReportRun(Report& report, PageSink* sink, int pageCount)
    : report_(report), sink_(sink), ctx_(&report, report.pipeline()), rows_(report.pipeline()) {
    ctx_.setPageCount(pageCount);
}

// A later run may have put its own context in the report, so the pointer is cleared only while it
// is still ours.
ReportRun::~ReportRun() {
    if (report_.context_ == &ctx_)
        report_.context_ = nullptr;
}

void ReportRun::start() {
    started_ = true;
    report_.context_ = &ctx_;
    ctx_.setPrintDateTime(report_.printDateTime());
    // The handler comes before the rows start and the bands are read, so the steps below see the
    // report as it leaves it.
    if (report_.beforePrint())
        report_.beforePrint()();
    rows_.start();
    if (report_.pipeline())
        ctx_.setFieldNames(rows_.fieldNames());

    const int levels = report_.groupCount();
    allBands_ = report_.bands();
    calcsByLevel_.assign(levels, {});
    for (Band* band : allBands_) {
        for (const auto& c : band->components()) {
            c->prepare(ctx_);
            if (auto* calc = dynamic_cast<Calc*>(c.get())) {
                calc->reset();
                calcs_.push_back(calc);
                // A sum without a reset group is reset just this once and so runs over the whole
                // report.
                if (Group* g = calc->resetGroup())
                    calcsByLevel_[g->level()].push_back(calc);
            }
        }
    }
    // A level left at -1 never breaks by itself: it closes and opens only with a level outside it.
    keyFields_.assign(levels, -1);
    for (int l = 0; l < levels; ++l) {
        const QString field = report_.group(l)->breakField();
        if (!field.isEmpty())
            keyFields_[l] = ctx_.fieldIndex(field);
    }
    if (!groupKeys_.isEmpty()) {
        std::vector<std::pair<int, QString>> filter;
        for (int l = 0; l < levels && l < groupKeys_.size(); ++l)
            if (keyFields_[l] >= 0)
                filter.emplace_back(keyFields_[l], groupKeys_[l]);
        rows_.setFilter(std::move(filter));
    }
    openGroup_.assign(levels, 0);
    openKeys_ = QStringList(QList<QString>(levels));
    openCaptions_ = openKeys_;
    if (captionLines_) {
        captionBand_ =
            std::make_unique<Band>(nullptr, BandKind::GroupHeader, QStringLiteral("captionLine"));
        captionBand_->setHeight(4.5);
        captionLabel_ = captionBand_->add<Label>(QStringLiteral("captionLineText"));
        QFont font = captionLabel_->font();
        font.setBold(true);
        captionLabel_->setFont(font);
        captionLabel_->setGeometry(1.6, 0.8, report_.printableWidth() - 1.6, 3.6);
        // Prepared by hand, since this band belongs to the run and the loop over the report's
        // bands has already passed.
        captionLabel_->prepare(ctx_);
    }
    if (observer_)
        observer_->runStarted(ctx_);
    newPage(rows_.atEnd() ? nullptr : &rows_.current());
}

bool ReportRun::step(int maxPages) {
    if (!started_)
        start();
    report_.context_ = &ctx_; // another run may have come and gone between steps
    // Guards the addition against overflow: with 3 pages done, step(INT_MAX) would ask for INT_MAX
    // + 3. One row can finish several pages, so a step may end past its target.
    const int target = maxPages >= INT_MAX - pagesDone_ ? INT_MAX : pagesDone_ + maxPages;
    while (!finished_ && pagesDone_ < target) {
        if (rows_.atEnd())
            finishRun();
        else
            processRow();
    }
    return finished_;
}

// Returns the outermost level whose field differs, or the number of levels when none does. With
// two levels, (A,1) to (A,2) gives 1, (A,1) to (B,1) gives 0 and equal keys give 2.
int ReportRun::breakLevel(const Row& prev, const Row& row) const {
    for (int l = 0; l < int(keyFields_.size()); ++l) {
        const int f = keyFields_[l];
        if (f >= 0 && !(prev[f] == row[f]))
            return l;
    }
    return int(keyFields_.size());
}

void ReportRun::processRow() {
    const Row& row = rows_.current();
    const int levels = report_.groupCount();
    int from = 0;
    if (!firstRow_) {
        const Row* prev = rows_.previous();
        from = breakLevel(*prev, row);
        // Footers print with the previous row and before the new row is added to the sums, so
        // totals cover just the group that ends.
        if (from < levels)
            closeGroups(from, *prev);
    }
    firstRow_ = false;
    if (from < levels)
        openGroups(from, row);
    ctx_.setRow(&row);
    // Added before the detail band prints, so a running sum shown there includes its own row.
    for (Calc* c : calcs_)
        c->accumulate(ctx_);
    const BandPlace place = printBand(report_.detail(), &row);
    if (observer_)
        observer_->detailRow(place, ctx_);
    rows_.advance();
}

void ReportRun::openGroups(int from, const Row& row) {
    for (int l = from; l < report_.groupCount(); ++l) {
        Group* g = report_.group(l);
        // While this header prints, only the levels outside it count as open; a page break here
        // must not repeat the header that is about to print.
        openLevels_ = l;
        if (pageHasBody_) {
            if (g->newPage()) {
                newPage(&row);
            } else if (g->keepTogether()) {
                // Moves the group only if a fresh page would hold it. With fresh 240 and remaining
                // 60, a group of 100 goes to a new page, while one of 300 starts here because it
                // would be split anyway.
                const double fresh = bodyHeight() - reprintedHeight(l, row);
                const double remaining = bodyBottom_ - y_;
                const double needed = measureGroup(l, fresh);
                if (needed > remaining + kEpsilon && needed <= fresh + kEpsilon)
                    newPage(&row);
            }
        }
        // Reset after any page break above, so that the footer of the page just ended still shows
        // the old sums of this level.
        for (Calc* c : calcsByLevel_[l])
            c->reset();
        const int f = keyFields_[l];
        const bool outlined = g->outline() && (g->outlineTitle() || f >= 0);
        const bool observed = observer_ && f >= 0;
        const bool marked = groupLinks_ != GroupLinks::None || captionLines_;
        const QString caption = outlined || observed || marked ? groupCaption(l, row) : QString();
        if (f >= 0) {
            // One counter serves all levels: with two keyed levels the first row opens groups 1
            // and 2, and a break at the inner level then opens 3.
            openGroup_[l] = ++groupsStarted_;
            openKeys_[l] = row[f].toString();
            openCaptions_[l] = caption;
        }
        if (outlined)
            addOutlineNode({l + 1, caption, pageNo_, y_});
        BandPlace place = printBand(g->header(), &row);
        if (captionLines_ && f >= 0 && place.height <= 0) {
            captionLabel_->setCaption(caption);
            place = printBand(captionBand_.get(), &row);
        }
        if (f >= 0)
            markGroup(l, place, true);
        if (observed) {
            ctx_.setRow(&row);
            observer_->groupStarted(*g, caption, place, ctx_);
        }
        openLevels_ = l + 1;
    }
}

QString ReportRun::groupCaption(int level, const Row& row) {
    const Group* g = report_.group(level);
    ctx_.setRow(&row);
    if (g->outlineTitle())
        return g->outlineTitle()();
    const int f = keyFields_[level];
    return f >= 0 ? row[f].toString() : QString();
}

void ReportRun::markGroup(int level, const BandPlace& place, bool start) {
    if (!sink_ || groupLinks_ == GroupLinks::None || place.page != pageNo_)
        return;
    const auto points = [](double mm) { return float(mmToPoints(mm)); };
    if (groupLinks_ == GroupLinks::Anchors) {
        if (start)
            page_.anchors.push_back({points(place.top), openGroup_[level]});
        return;
    }
    // A hidden band leaves no area to click. Anchors are set before this test, so a group with a
    // hidden header can still be a link's target.
    if (place.height <= 0)
        return;
    PageLink link;
    link.x = points(report_.marginLeft());
    link.y = points(place.top);
    link.w = points(report_.printableWidth());
    link.h = points(place.height);
    link.level = level;
    link.group = openGroup_[level];
    link.keys = openKeys_.mid(0, level + 1);
    link.caption = openCaptions_[level];
    page_.links.push_back(std::move(link));
}

// Closes from the innermost level outwards. openLevels_ drops only after a footer has printed, so
// a footer that breaks the page still gets its group's header repeated.
void ReportRun::closeGroups(int downTo, const Row& lastRow) {
    for (int l = report_.groupCount() - 1; l >= downTo; --l) {
        Group* g = report_.group(l);
        const BandPlace place = printBand(g->footer(), &lastRow);
        if (keyFields_[l] >= 0)
            markGroup(l, place, false);
        if (observer_ && keyFields_[l] >= 0) {
            ctx_.setRow(&lastRow);
            observer_->groupEnded(*g, place, ctx_);
        }
        openLevels_ = l;
    }
}

// Needs the context's row set, as content decides the height. For a band of 10 whose memo sits at
// 2 and is designed 5 high, the space below is 3; if the memo prints 12 high, the band becomes 14
// + 3 = 17.
double ReportRun::bandHeight(Band* band) {
    if (!band->dynamicHeight() || band->components().empty())
        return band->height();
    // Content decides: stretched memos grow the band, hidden components shrink it; the space the
    // layout leaves below its lowest component stays.
    double designBottom = 0, bottom = 0;
    for (const auto& c : band->components()) {
        designBottom = std::max(designBottom, c->bottom());
        if (c->visible())
            bottom = std::max(bottom, c->top() + c->printHeight(ctx_));
    }
    return bottom + std::max(0.0, band->height() - designBottom);
}

// Runs the handler as printBand does, because it may hide the band or change its content. Handlers
// therefore run again when the band is really printed.
double ReportRun::measureBand(Band* band, const Row* row) {
    ctx_.setRow(row);
    if (band->beforePrint())
        band->beforePrint()();
    return band->visible() ? bandHeight(band) : 0.0;
}

BandPlace ReportRun::printBand(Band* band, const Row* row) {
    ctx_.setRow(row);
    if (band->beforePrint())
        band->beforePrint()();
    if (!band->visible())
        return {pageNo_, y_, 0.0};
    const double h = bandHeight(band);
    const bool pageBand =
        band->kind() == BandKind::PageHeader || band->kind() == BandKind::PageFooter;
    // Page headers and footers are exempt because newPage and endPage print them themselves.
    // Without the pageHasBody_ test, a band taller than the body would leave an empty page before
    // it.
    if (!pageBand && pageHasBody_ && y_ + h > bodyBottom_ + kEpsilon) {
        newPage(row);
        ctx_.setRow(row);
    }
    if (!ctx_.measuring()) {
        const double left = report_.marginLeft();
        for (const auto& c : band->components())
            if (c->visible())
                c->layout(ctx_, left, y_);
    }
    const BandPlace place{pageNo_, y_, h};
    y_ += h;
    if (!pageBand)
        pageHasBody_ = true;
    return place;
}

// Returns the group's height from the current row on, or, once that passes limit, just the partial
// sum that passed it, which is enough for the caller's comparison.
double ReportRun::measureGroup(int level, double limit) {
    // Walk the group's rows ahead without drawing; sums and the read position come back after.
    const int levels = report_.groupCount();
    std::vector<Calc::State> saved;
    saved.reserve(calcs_.size());
    for (Calc* c : calcs_)
        saved.push_back(c->state());
    Page* page = ctx_.page();
    ctx_.setPage(nullptr);
    const std::size_t mark = rows_.mark();

    double h = 0;
    const Row* prev = nullptr;
    bool ended = true;
    while (!rows_.atEnd()) {
        const Row& row = rows_.current();
        int from = level;
        if (prev) {
            from = breakLevel(*prev, row);
            // A change at this level or further out ends the group; a deeper one only closes and
            // opens inner groups, whose footers and headers count too.
            if (from <= level)
                break;
            for (int l = levels - 1; l >= from; --l)
                h += measureBand(report_.group(l)->footer(), prev);
        }
        for (int l = from; l < levels; ++l) {
            for (Calc* c : calcsByLevel_[l])
                c->reset();
            h += measureBand(report_.group(l)->header(), &row);
        }
        ctx_.setRow(&row);
        for (Calc* c : calcs_)
            c->accumulate(ctx_);
        h += measureBand(report_.detail(), &row);
        prev = &row;
        rows_.advance();
        if (h > limit + kEpsilon) {
            ended = false;
            break;
        }
    }
    // The closing footers, this level's own included, are added only when the group was walked to
    // its end.
    if (ended && prev)
        for (int l = levels - 1; l >= level; --l)
            h += measureBand(report_.group(l)->footer(), prev);

    // The context's row is not put back: printBand and groupCaption set it themselves before using
    // it.
    rows_.rewind(mark);
    for (std::size_t i = 0; i < calcs_.size(); ++i)
        calcs_[i]->restore(saved[i]);
    ctx_.setPage(page);
    return h;
}

// bodyBottom_ already leaves out the bottom margin and footer. With bodyBottom_ 279, top margin 10
// and a header of 20, the body is 249.
double ReportRun::bodyHeight() const {
    Band* header = report_.pageHeader();
    const double headerH = header->visible() ? header->height() : 0.0;
    return bodyBottom_ - report_.marginTop() - headerH;
}

void ReportRun::newPage(const Row* row) {
    // The old page ends before pageNo_ moves on, so its footer carries its own number.
    if (pageOpen_)
        endPage(row);
    ++pageNo_;
    ctx_.setPageNumber(pageNo_);
    page_ = Page();
    page_.number = pageNo_;
    ctx_.setPage(sink_ ? &page_ : nullptr);
    pageOpen_ = true;
    pageHasBody_ = false;
    y_ = report_.marginTop();
    Band* footer = report_.pageFooter();
    bodyBottom_ = report_.paperHeight() - report_.marginBottom() -
                  (footer->visible() ? footer->height() : 0.0);
    // Pages are outline level 0 and groups start at 1, which nests groups under their page.
    addOutlineNode({0, QStringLiteral("Página %1").arg(pageNo_), pageNo_, 0.0});
    printBand(report_.pageHeader(), row);
    reprintHeaders(row);
}

void ReportRun::addOutlineNode(OutlineNode node) {
    if (!keepOutline_)
        return;
    if (!sink_ || !sink_->outlineNode(node))
        outline_.push_back(std::move(node));
}

void ReportRun::reprintHeaders(const Row* row) {
    if (!row)
        return;
    for (int l = 0; l < openLevels_; ++l) {
        Group* g = report_.group(l);
        if (!g->reprintOnSubsequentPage())
            continue;
        ctx_.setReprinting(true);
        printBand(g->header(), row);
        ctx_.setReprinting(false);
    }
    // Repeated headers are no content of their own: the band that broke the page still prints
    // here even when it is taller than the rest of the page.
    pageHasBody_ = false;
}

// Must pick the same headers as reprintHeaders, or keep-together would misjudge the room on a
// fresh page.
double ReportRun::reprintedHeight(int below, const Row& row) {
    double h = 0;
    for (int l = 0; l < below; ++l) {
        Group* g = report_.group(l);
        if (!g->reprintOnSubsequentPage())
            continue;
        ctx_.setReprinting(true);
        h += measureBand(g->header(), &row);
        ctx_.setReprinting(false);
    }
    return h;
}

void ReportRun::endPage(const Row* row) {
    // The footer sits at its fixed place however little of the body is filled.
    y_ = bodyBottom_;
    printBand(report_.pageFooter(), row);
    pageOpen_ = false;
    ++pagesDone_;
    if (sink_)
        sink_->pageDone(page_, ctx_);
    // The content is dropped once pageDone returns, so a sink has to copy or write what it needs
    // during that call.
    page_.ops.clear();
    page_.links.clear();
    page_.anchors.clear();
}

// Without rows there are no groups to close, but the summary and the page opened in start() still
// come out, so a complete run has at least one page.
void ReportRun::finishRun() {
    const Row* last = rows_.previous();
    if (!firstRow_ && last)
        closeGroups(0, *last);
    const BandPlace place = printBand(report_.summary(), last);
    if (observer_) {
        ctx_.setRow(last);
        observer_->runEnded(place, ctx_);
    }
    endPage(last);
    finished_ = true;
}

} // namespace pendrec::report
