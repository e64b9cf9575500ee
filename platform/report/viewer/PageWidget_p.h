#pragma once

// Internal to platform/report: not part of the module's interface, may change without notice.

#include "platform/report/model/Page.h"

#include <QRectF>
#include <QWidget>
#include <memory>
#include <vector>

namespace pendrec::report {

class PageCache;

// The canvas inside the viewer's scroll box: one page, drawn from the page cache at the
// viewer's scale, with dead space around it.
class PageWidget : public QWidget {
    Q_OBJECT
public:
    explicit PageWidget(QWidget* parent = nullptr);

    void setPage(std::shared_ptr<PageCache> cache, int index);
    void setScale(double pixelsPerMm, int deadSpace);
    // Marked areas of the page shown (points from its top-left corner), such as found texts;
    // `current` (an index into them, or -1) stands out.
    void setHighlights(std::vector<QRectF> areas, int current);
    // Where a point of the page is on this widget.
    QPointF toWidget(QPointF points) const;

    // The links of the page shown (PageLink): the pointer changes over them, a click or Enter
    // on the focused one opens it; Tab and Shift+Tab step through them.
    int focusedLink() const { return focusedLink_; }
    void focusLink(int index);
    QRectF linkArea(int index) const; // on this widget

signals:
    void linkActivated(const pendrec::report::PageLink& link);
    // Backspace: back to the view a link was opened from.
    void backRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    std::shared_ptr<PageCache> cache_;
    int index_ = -1;
    double scale_ = 1;
    int dead_ = 30;
    std::vector<QRectF> highlights_;
    int current_ = -1;
    std::vector<PageLink> links_; // of the page shown
    int focusedLink_ = -1;

    int linkAt(QPointF widgetPos) const;
};

} // namespace pendrec::report
