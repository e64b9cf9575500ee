#pragma once

#include <QRectF>
#include <QWidget>
#include <memory>
#include <vector>

class QScrollArea;
class QTimer;

namespace pendrec::report {

class Report;
class ReportRun;
class PageCache;
class PageWidget;
class PageSink;

// The screen viewer: shows the pages of a report produced to the "Screen" device, one page at a
// time in a scroll area. Page 1 shows as soon as it is produced; the rest are produced in the
// background of the event loop.
class ReportViewer : public QWidget {
    Q_OBJECT
public:
    enum class ZoomMode { PageWidth, WholePage, Percentage };

    explicit ReportViewer(QWidget* parent = nullptr);
    ~ReportViewer() override;

    void setReport(Report* report);
    Report* report() const { return report_; }

    // Produces the report's pages to the screen (device "Screen"), starting over.
    void producePages();
    // True while pages are still being produced.
    bool busy() const;
    // Produces the remaining pages now.
    void finishProducing();

    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void gotoPage(int page); // absolute; clamped to the pages there are
    int absolutePageNo() const { return page_; }
    int pageCount() const;

    QString status() const { return status_; }

    // Prints the report on the device "Printer".
    void print();

    void setZoomMode(ZoomMode mode);
    ZoomMode zoomMode() const { return zoomMode_; }
    void setZoomPercentage(int percent); // switches to ZoomMode::Percentage
    int zoomPercentage() const { return zoomPercent_; }
    // Scale in use, in screen pixels per millimetre.
    double scale() const;

    // Space around the page, in pixels.
    void setDeadSpace(int pixels);
    int deadSpace() const { return deadSpace_; }

    // The scroll box holding the page (positions, ranges, single steps, viewport height).
    QScrollArea* scrollBox() const { return scroll_; }

    // The pages produced so far (null before producePages()).
    std::shared_ptr<PageCache> pageCache() const { return cache_; }
    // Marks areas (points) of the page shown; `current` is scrolled into view.
    void setHighlights(std::vector<QRectF> areas, int current);

signals:
    void pageChanged();
    void statusChanged();
    // Producing the pages in the background failed; the run stops with the pages it has.
    void errorOccurred(const QString& message);
    // From then on the status says the report is incomplete, until pages are produced again.

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void produceChunk();
    void setStatus(const QString& text);
    void step(int pages);
    void stopOnError();
    void updatePageWidget();

    Report* report_ = nullptr;
    std::unique_ptr<PageSink> sink_;
    std::unique_ptr<ReportRun> run_;
    std::shared_ptr<PageCache> cache_;
    QScrollArea* scroll_;
    PageWidget* pageWidget_;
    QTimer* timer_;
    int page_ = 0;
    ZoomMode zoomMode_ = ZoomMode::PageWidth;
    int zoomPercent_ = 100;
    int deadSpace_ = 30;
    QString status_;
    bool failed_ = false; // the last run stopped on an error: its pages are not the whole report
};

} // namespace pendrec::report
