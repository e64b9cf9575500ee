#pragma once

// Internal to platform/report: not part of the module's interface, may change without notice.

#include <QString>

namespace pendrec::report {

class Group;
class LayoutContext;

// Where a band went: its page and its place on it, in millimetres from the top of the page.
// A band that did not print (hidden, or measured only) has height 0 and the place the run had
// reached.
struct BandPlace {
    int page = 0;
    double top = 0;
    double height = 0;
};

// The shape of a run as it walks its rows, for outputs that want the groups and their rows
// rather than pages (data files, links between a summary and its detail). Only groups that
// break on a field are reported: a group without one has no key of its own. Every call comes
// with the row concerned current in the context, after the band's own before-print handler ran,
// so sums, captions and visibility are those the band printed with.
class RunObserver {
public:
    virtual ~RunObserver();
    // After the report's before-print handler, fields resolved, nothing printed yet.
    virtual void runStarted(LayoutContext& ctx);
    // A group starts with the current row; `caption` is the title of its outline node (the
    // break field's value when the group has no outline title).
    virtual void groupStarted(const Group& group, const QString& caption, const BandPlace& header,
                              LayoutContext& ctx);
    // A detail row, counted into the sums, and where its band went.
    virtual void detailRow(const BandPlace& detail, LayoutContext& ctx);
    // The group's last row is current and its footer's sums are complete.
    virtual void groupEnded(const Group& group, const BandPlace& footer, LayoutContext& ctx);
    // After the summary band: the whole run's sums. No row may be current (no rows at all).
    virtual void runEnded(const BandPlace& summary, LayoutContext& ctx);
};

} // namespace pendrec::report
