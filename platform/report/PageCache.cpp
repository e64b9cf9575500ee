/*
 * Stores produced pages in a file as compressed records and reads them back one at a time. append
 * adds a record at the end and notes its offset; page finds it through that offset, decodes it and
 * keeps the latest few pages in memory. Images stay in memory, and operations refer to them by the
 * index addImage returns. Reading moves the file position and reorders the recent list, although
 * page is const.
 */
#include "platform/report/PageCache.h"

#include "platform/report/ReportError.h"

#include <QDataStream>

namespace pendrec::report {

namespace {
constexpr std::size_t kRecentPages = 6;
}

PageCache::PageCache() {
    if (!file_.open())
        throw ReportError("Cannot create the page cache file: " +
                          file_.errorString().toStdString());
}

PageCache::~PageCache() = default;

void PageCache::setPageSize(double widthMm, double heightMm) {
    width_ = widthMm;
    height_ = heightMm;
}

int PageCache::addImage(const QImage& image) {
    // Copies of one QImage share a cache key, so a logo repeated on every page is stored once.
    for (std::size_t i = 0; i < images_.size(); ++i)
        if (images_[i].cacheKey() == image.cacheKey())
            return int(i);
    images_.push_back(image);
    return int(images_.size()) - 1;
}

void PageCache::append(const Page& page) {
    // One write per page: the stream fills a buffer, the file gets it whole.
    QByteArray bytes;
    bytes.reserve(int(page.ops.size()) * 48);
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // page sets the same precision; with a different one the reader would take the wrong number of
    // bytes for each coordinate. The order and integer widths of the fields must match there too.
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    out << qint32(page.number) << quint32(page.ops.size());
    for (const PageOp& op : page.ops) {
        out << quint8(op.type) << quint8(op.align) << quint8(op.pageTextType) << quint16(op.font)
            << op.x << op.y << op.w << op.h << op.pen << quint32(op.color) << quint32(op.fill)
            << qint32(op.image) << op.text;
    }
    // Pages compress several times over at the fastest level, keeping long previews small on disk.
    const QByteArray packed = qCompress(bytes, 1);
    // A read through page may have left the position in the middle of the file, so each append
    // seeks to the end first.
    file_.seek(file_.size());
    offsets_.push_back(file_.pos());
    if (file_.write(packed) != packed.size())
        throw ReportError("Cannot write the page cache: " + file_.errorString().toStdString());
}

std::shared_ptr<const Page> PageCache::page(int index) const {
    if (index < 0 || index >= count())
        return nullptr;
    for (auto it = recent_.begin(); it != recent_.end(); ++it) {
        // Recent pages are recognised by their own number, so the page appended at index i must be
        // numbered i + 1.
        if ((*it)->number == index + 1) {
            recent_.splice(recent_.begin(), recent_, it);
            return recent_.front();
        }
    }
    auto page = std::make_shared<Page>();
    // A record has no stored length: it ends where the next one starts, or at the end of the file
    // for the last page.
    const qint64 end = index + 1 < count() ? offsets_[index + 1] : file_.size();
    file_.seek(offsets_[index]);
    const QByteArray bytes = qUncompress(file_.read(end - offsets_[index]));
    QDataStream in(bytes);
    in.setFloatingPointPrecision(QDataStream::SinglePrecision);
    qint32 number = 0;
    quint32 n = 0;
    in >> number >> n;
    page->number = number;
    page->ops.resize(n);
    for (PageOp& op : page->ops) {
        quint8 type, align, ptt;
        quint16 font;
        quint32 color, fill;
        qint32 image;
        in >> type >> align >> ptt >> font >> op.x >> op.y >> op.w >> op.h >> op.pen >> color >>
            fill >> image >> op.text;
        op.type = PageOp::Type(type);
        op.align = align;
        op.pageTextType = ptt;
        op.font = font;
        op.color = color;
        op.fill = fill;
        op.image = image;
    }
    recent_.push_front(page);
    // Dropping the least recently used page only releases the cache's share; a caller still
    // holding the pointer keeps the page alive.
    if (recent_.size() > kRecentPages)
        recent_.pop_back();
    return page;
}

} // namespace pendrec::report
