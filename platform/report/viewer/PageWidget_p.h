#pragma once

// Internal to platform/report: not part of the module's interface, may change without notice.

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<PageCache> cache_;
    int index_ = -1;
    double scale_ = 1;
    int dead_ = 30;
    std::vector<QRectF> highlights_;
    int current_ = -1;
};

} // namespace pendrec::report
