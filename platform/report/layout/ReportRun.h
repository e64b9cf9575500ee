#pragma once

// Internal to platform/report: not part of the module's interface, may change without notice.

#include "platform/report/layout/RowSource_p.h"
#include "platform/report/layout/RunObserver.h"
#include "platform/report/model/LayoutContext.h"
#include "platform/report/model/Page.h"
#include "platform/report/model/Report.h"

#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace pendrec::report {

class Band;
class Calc;
class Label;
class PageSink;

// One pass of a report over its pipeline, producing pages one at a time. Without a sink it only
// measures: bands, handlers, sums and page breaks run exactly as when drawing, so the pages it
// counts are the pages a drawing pass produces.
class ReportRun {
public:
    // pageCount: the count found by an earlier measuring pass (0 when unknown).
    ReportRun(Report& report, PageSink* sink, int pageCount = 0);
    ~ReportRun();
    ReportRun(const ReportRun&) = delete;
    ReportRun& operator=(const ReportRun&) = delete;

    // For a run that completes within one call (not the viewer's, which steps on the event
    // loop): rows are read on a thread of their own when the pipeline allows it.
    void setReadAhead(bool on) { rows_.setReadAhead(on); }
    // Told the run's groups and rows as they go by (see RunObserver); set before start().
    void setObserver(RunObserver* observer) { observer_ = observer; }
    // Off: the run keeps no outline nodes (outline() stays empty), for a run that wants none and
    // would otherwise hold one node per group and page.
    void setKeepOutline(bool on) { keepOutline_ = on; }

    // What the run marks on its pages for each group that breaks on a field: nothing; a link
    // (Page::links) over its header line and over its totals, for a reader to open the group
    // from; or an anchor (Page::anchors) where it starts, for links to lead to. Groups are
    // numbered in the order they start, so two runs over the same rows number them alike.
    enum class GroupLinks { None, Links, Anchors };
    void setGroupLinks(GroupLinks mode) { groupLinks_ = mode; }
    // A group whose header prints nothing gets a line with its caption (its outline title), so
    // that a reader who follows a link to it sees whose rows follow.
    void setCaptionLines(bool on) { captionLines_ = on; }
    // Only the rows of one group: those whose break fields of levels 0, 1, ... read as these
    // texts (a PageLink's keys). Set before start().
    void setGroupKeys(QStringList keys) { groupKeys_ = std::move(keys); }
    // Runs the report's before-print handler, resolves fields, starts page 1.
    void start();
    // Produces up to maxPages more finished pages; returns true once the run is complete.
    bool step(int maxPages);
    bool finished() const { return finished_; }
    int pagesDone() const { return pagesDone_; }
    long long rowsRead() const { return rows_.rowsRead(); }
    // The nodes the sink did not take (see PageSink::outlineNode).
    const std::vector<OutlineNode>& outline() const { return outline_; }
    LayoutContext& context() { return ctx_; }

private:
    using Row = RowSource::Row;

    void processRow();
    void finishRun();
    int breakLevel(const Row& prev, const Row& row) const;
    void openGroups(int from, const Row& row);
    void closeGroups(int downTo, const Row& lastRow);
    BandPlace printBand(Band* band, const Row* row);
    QString groupCaption(int level, const Row& row);
    void markGroup(int level, const BandPlace& place, bool start);
    double bandHeight(Band* band);
    double measureBand(Band* band, const Row* row);
    double measureGroup(int level, double limit);
    void newPage(const Row* row);
    void addOutlineNode(OutlineNode node);
    void reprintHeaders(const Row* row);
    double reprintedHeight(int below, const Row& row);
    void endPage(const Row* row);
    double bodyHeight() const;

    Report& report_;
    PageSink* sink_;
    RunObserver* observer_ = nullptr;
    GroupLinks groupLinks_ = GroupLinks::None;
    bool captionLines_ = false;
    bool keepOutline_ = true;
    QStringList groupKeys_;
    std::unique_ptr<Band> captionBand_; // the caption line (setCaptionLines)
    Label* captionLabel_ = nullptr;
    std::int64_t groupsStarted_ = 0;
    std::vector<std::int64_t> openGroup_; // per level: the ordinal of the group open there
    QStringList openKeys_;                // per level: its key as text
    QStringList openCaptions_;            // per level: its caption
    LayoutContext ctx_;
    RowSource rows_;
    std::vector<Calc*> calcs_;
    std::vector<std::vector<Calc*>> calcsByLevel_;
    std::vector<int> keyFields_; // per group; -1 = no break field
    std::vector<Band*> allBands_;

    Page page_;
    bool pageOpen_ = false;
    bool pageHasBody_ = false;
    double y_ = 0;          // mm from the top of the page
    double bodyBottom_ = 0; // where the page footer starts
    int openLevels_ = 0;    // groups whose header has printed and whose footer has not
    int pageNo_ = 0;
    int pagesDone_ = 0;
    bool started_ = false;
    bool finished_ = false;
    bool firstRow_ = true;
    std::vector<OutlineNode> outline_;
};

} // namespace pendrec::report
