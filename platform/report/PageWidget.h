#pragma once

#include <QWidget>
#include <memory>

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<PageCache> cache_;
    int index_ = -1;
    double scale_ = 1;
    int dead_ = 30;
};

} // namespace pendrec::report
