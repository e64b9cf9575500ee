#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace pendrec::report {

class Band;
class Report;

// A level of grouping: it breaks when the value of its break field changes from one row to the
// next. An empty break field ("none") never breaks inside the run, so its header and footer
// print once around all rows. Groups nest in the order they were added to the report.
class Group {
public:
    Group(Report* report, const QString& name, int level);
    ~Group();
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    const QString& name() const { return name_; }
    int level() const { return level_; } // 0 = outermost
    Report* report() const { return report_; }

    const QString& breakField() const { return breakField_; }
    void setBreakField(const QString& field) { breakField_ = field; }

    // Start the group on a new page when it does not fit in the rest of the page (unless it
    // would not fit on a fresh page either).
    bool keepTogether() const { return keepTogether_; }
    void setKeepTogether(bool on) { keepTogether_ = on; }
    bool newPage() const { return newPage_; }
    void setNewPage(bool on) { newPage_ = on; }
    // The header printed again at the top of each further page the group runs onto (below the
    // page header and the headers of the groups around it); its handlers see
    // Report::reprinting() true then.
    bool reprintOnSubsequentPage() const { return reprint_; }
    void setReprintOnSubsequentPage(bool on) { reprint_ = on; }
    // An outline node (PDF bookmark, viewer outline) per occurrence of the group. A group
    // without a break field makes none, unless it has an outline title.
    bool outline() const { return outline_; }
    void setOutline(bool on) { outline_ = on; }
    // Title of the node, read with the group's first row current (Report::fieldValue); without
    // one the node reads the break field's value.
    const std::function<QString()>& outlineTitle() const { return outlineTitle_; }
    void setOutlineTitle(std::function<QString()> title) { outlineTitle_ = std::move(title); }

    Band* header() const { return header_.get(); }
    Band* footer() const { return footer_.get(); }

private:
    Report* report_;
    QString name_;
    int level_;
    QString breakField_;
    bool keepTogether_ = false;
    bool newPage_ = false;
    bool outline_ = true;
    std::function<QString()> outlineTitle_;
    bool reprint_ = false;
    std::unique_ptr<Band> header_;
    std::unique_ptr<Band> footer_;
};

} // namespace pendrec::report
