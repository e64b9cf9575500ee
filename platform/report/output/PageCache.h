#pragma once

#include "platform/report/model/Page.h"

#include <QImage>
#include <list>
#include <memory>
#include <vector>

namespace pendrec::report {

// The pages of a run on the "Screen" device. Each page is kept as its compact drawing,
// serialized to a temporary file; only an offset per page and a few recently shown pages stay in
// memory, so a preview of any length holds a flat amount of memory.
//
// The file has no name from the start (or loses it at once where the file system cannot make
// such files), so a process killed mid-run leaves nothing in the temporary folder. Write and
// read failures throw ReportError with the system's reason ("No space left on device").
class PageCache {
public:
    // Creates the file in the temporary folder (TMPDIR, else /tmp).
    PageCache();
    ~PageCache();
    PageCache(const PageCache&) = delete;
    PageCache& operator=(const PageCache&) = delete;

    // Page size in millimetres, as printed.
    void setPageSize(double widthMm, double heightMm);
    double pageWidth() const { return width_; }
    double pageHeight() const { return height_; }

    void append(const Page& page);
    int count() const { return int(offsets_.size()); }
    // Page i (0-based); a null pointer when out of range.
    std::shared_ptr<const Page> page(int index) const;

    // The pictures pages refer to (op.image).
    int addImage(const QImage& image);
    const std::vector<QImage>& images() const { return images_; }

    // True once the run has produced its last page; the page count is final from then on.
    bool complete() const { return complete_; }
    void setComplete(bool on) { complete_ = on; }

private:
    double width_ = 210, height_ = 297;
    [[noreturn]] void fail(const char* what, int error) const;

    QString folder_;
    int fd_ = -1;
    qint64 size_ = 0;
    std::vector<qint64> offsets_;
    std::vector<QImage> images_;
    mutable std::list<std::shared_ptr<const Page>> recent_;
    bool complete_ = false;
};

} // namespace pendrec::report
