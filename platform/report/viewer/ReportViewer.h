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
struct PageLink;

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

    // Every group line and group total on the pages is a link (PageLink). Opening one runs the
    // report again over the rows of that group alone (the same filters, plus the group's keys)
    // and shows its pages in place of the report's, whose view (page and scroll position) is
    // kept: back() returns to it. Alt+Left and Backspace go back too. Failures come as
    // errorOccurred().
    void openGroup(const PageLink& link);
    bool back();
    // How many views back() can return through; the caption of the group shown, if any.
    int depth() const { return int(backStack_.size()); }
    QString groupCaption() const { return backStack_.empty() ? QString() : caption_; }
    // The page widget, whose links a test or a keyboard user reaches.
    QWidget* pageWidget() const;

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

    // A view left for a group's pages, to come back to.
    struct View {
        std::shared_ptr<PageCache> cache;
        int page = 0;
        int x = 0, y = 0; // scroll positions
        QString caption;
    };

    Report* report_ = nullptr;
    std::vector<View> backStack_;
    QString caption_; // of the group shown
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
