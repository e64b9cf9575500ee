#pragma once

// Internal to platform/report: not part of the module's interface, may change without notice.

#include "platform/report/layout/PageSink.h"
#include "platform/report/model/Page.h"
#include "platform/report/model/Report.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;

namespace pendrec::report {

// Writes produced pages straight into a PDF file. Each text is one positioned string of glyph
// ids in an embedded TrueType font with its widths and a ToUnicode map (selectable, searchable
// text, the same glyphs and advances as screen and printer); page streams are deflated at the
// fastest level; group outline nodes become bookmarks. QPdfWriter positions every glyph on its
// own and deflates harder, which costs more than all the rest of a run on long reports.
// A run that does not know its page count yet needs no measuring pass first: the page numbers
// of each page ("Página X de Y") go into a small second content stream of that page, written by
// close() once the count is known, so they are placed and aligned with their final text.
// Page streams are deflated on a worker thread while the next pages are laid out; they are
// written in order, so the file does not depend on timing. Bookmarks are written as the run
// makes them, each once its next sibling is known: only the open ones are held, so memory does
// not grow with the report (what does is the cross-reference table, 8 bytes an object, and the
// page list).
class PdfWriter : public PageSink {
public:
    explicit PdfWriter(const QString& fileName);
    ~PdfWriter() override;
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    void setTitle(const QString& title) { title_ = title; }
    void setPageSize(double widthMm, double heightMm); // as printed (landscape: wider)

    // Throws ReportError when the file cannot be written. The pages go to a temporary file beside
    // it, renamed by close(): a failed run leaves neither a half-written file nor a changed one.
    void open();
    // pageCount 0: page numbers are written by close(), with the number of pages added.
    void addPage(const Page& page, const std::vector<QImage>& images, int pageCount);
    void pageDone(const Page& page, LayoutContext& ctx) override;
    // Group nodes become bookmarks; page nodes are left out (a PDF viewer lists the pages).
    bool outlineNode(const OutlineNode& node) override;
    // Writes the nodes not given to outlineNode, fonts, outline root, page tree and trailer;
    // throws ReportError on a write failure.
    void close(const std::vector<OutlineNode>& outline);

    // Links between pages (PdfWriterLinks.cpp): a page's group links (Page::links) become link
    // annotations to the named destination of their group ("g" and its ordinal), and its group
    // anchors (Page::anchors) those destinations, listed in the catalog's /Dests by close().
    static QByteArray destinationName(std::int64_t group);

private:
    struct FontRes;
    struct ImageRes {
        int object = 0;
        int index = 0;
    };

    struct PendingPageText {
        int object = 0; // the page's second content stream
        int pageNumber = 0;
        std::vector<PageOp> ops;
    };

    // A bookmark not written yet: open (its children may still come) or waiting for its next
    // sibling. Object numbers 0 = none.
    struct OutlineItem {
        int level = 0;
        int object = 0, parent = 0, prev = 0, next = 0;
        int first = 0, last = 0, count = 0; // children
        QByteArray title;                   // as a PDF string
        int pageObject = 0;
        double top = 0; // points from the bottom of the page
    };
    struct OpenOutlineItem {
        OutlineItem item;
        std::optional<OutlineItem> lastChild; // written once its next sibling is known
    };

    // A page whose content stream is being deflated on the worker thread.
    struct QueuedPage {
        int contents = 0, page = 0;
        std::future<QByteArray> body; // the deflated content stream
        QByteArray pageObject;        // the page dictionary, after "N 0 obj"
    };

    int newObject();
    void writeStreamObject(int num, const QByteArray& dict, const QByteArray& body,
                           bool compressed);
    void writeQueuedPages(std::size_t keep); // writes the oldest queued pages, keeping `keep`
    // Appends the texts of a page in one text object; PageText operations only when the page
    // count is known (pageCount > 0).
    void appendText(std::string& s, const std::vector<PageOp>& ops, int pageNumber, int pageCount);
    void writePendingPageTexts();
    void beginObject(int num);
    void write(const QByteArray& bytes);
    void flushBuffer();
    // Throws ReportError naming the file and the system's reason for errno `error`.
    [[noreturn]] void fail(int error) const;
    [[noreturn]] void fail(const QString& why) const;
    void writeStream(int num, const QByteArray& dict, const QByteArray& data, bool compress);
    FontRes& fontFor(std::uint16_t fontId);
    int imageObject(const QImage& image);
    void writeFonts();
    void writeOutlineItem(const OutlineItem& item);
    void closeOutlineItem();
    void writeOutlineRoot();
    // The object number of page `page` (1-based, in the order pages are added), reserved when
    // that page is not out yet.
    int pageObjectNumber(int page);
    // Writes the page's link annotations and keeps its anchors; returns the page dictionary's
    // " /Annots [...]" entry, or nothing.
    QByteArray writeLinks(const Page& page, int pageObject);
    // The /Dests dictionary object of the anchors kept, 0 when there are none.
    int writeDestinations();

    struct Destination {
        std::int64_t group = 0;
        int pageObject = 0;
        float top = 0; // points from the bottom of the page
    };
    std::vector<Destination> destinations_;

    QString fileName_;
    QByteArray temporary_; // encoded path of the file being written
    int fd_ = -1;
    QString title_;
    double widthPt_ = 595.28, heightPt_ = 841.89;
    std::vector<qint64> offsets_{0}; // by object number; 0 is the free head
    qint64 pos_ = 0;
    QByteArray buffer_;
    std::vector<int> pageObjects_;
    std::map<int, int> reservedPageObjects_; // page -> object, for pages still being laid out
    int outlinesNum_ = 0;
    OpenOutlineItem outlineRoot_; // the root's children; item.object is outlinesNum_
    std::vector<OpenOutlineItem> openOutline_;
    int pagesNum_ = 0, resourcesNum_ = 0, catalogNum_ = 0, infoNum_ = 0;
    std::map<QString, std::unique_ptr<FontRes>> faces_; // by family/weight/style
    std::vector<FontRes*> fontById_;                    // FontCache id -> face
    QHash<qint64, ImageRes> images_;                    // by QImage cache key
    std::vector<PendingPageText> pendingPageTexts_;
    std::deque<QueuedPage> queued_;
    std::unique_ptr<QThreadPool> deflater_; // last: waits for its jobs before the rest goes
};

} // namespace pendrec::report
