/*
 * Keeps the finished pages of a report in a nameless temporary file, so that memory holds just a
 * few of them. append packs a page and adds it at the end of the file, noting its offset; page
 * reads it back by index through a short list of recently used pages. Images stay in memory and
 * pages refer to them by the index addImage returned. append and page must agree on the order and
 * width of the fields.
 */
#include "platform/report/output/PageCache.h"

#include "platform/report/pipeline/ReportError.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pendrec::report {

namespace {
// Upper bound of recent_, the list of unpacked pages.
constexpr std::size_t kRecentPages = 6;
}

PageCache::PageCache() : folder_(QDir::tempPath()) {
    const QByteArray folder = QFile::encodeName(folder_);
    // O_TMPFILE takes the folder, not a file name. The file never gets a name, so its space is
    // freed when the descriptor closes, even after a crash.
    fd_ = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a named one, unlinked at once.
        static std::atomic<unsigned> serial{0};
        // The process id keeps processes apart and the serial keeps caches within one process
        // apart; O_EXCL refuses a name that exists already.
        const QByteArray name = folder + "/pendrec-pages-" +
                                QByteArray::number(qint64(::getpid())) + '-' +
                                QByteArray::number(++serial);
        fd_ = ::open(name.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            ::unlink(name.constData());
    }
    if (fd_ < 0)
        fail("Cannot create the page cache", errno);
}

PageCache::~PageCache() {
    if (fd_ >= 0)
        ::close(fd_);
}

// Takes the error as an argument because a later call may overwrite errno before the message is
// built.
void PageCache::fail(const char* what, int error) const {
    throw ReportError(std::string(what) + " in " + folder_.toStdString() + ": " +
                      std::strerror(error));
}

void PageCache::setPageSize(double widthMm, double heightMm) {
    width_ = widthMm;
    height_ = heightMm;
}

int PageCache::addImage(const QImage& image) {
    // cacheKey is the same for copies of one QImage, so a logo used on every page is kept once.
    // Equal pictures loaded separately have different keys and get an entry each.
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
    // page must set the same precision, or the numbers read back would be misaligned.
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    out << qint32(page.number) << quint32(page.ops.size());
    for (const PageOp& op : page.ops) {
        out << quint8(op.type) << quint8(op.align) << quint8(op.pageTextType) << quint16(op.font)
            << op.x << op.y << op.w << op.h << op.pen << quint32(op.color) << quint32(op.fill)
            << qint32(op.image) << op.text;
    }
    out << quint32(page.links.size());
    for (const PageLink& l : page.links)
        out << l.x << l.y << l.w << l.h << qint32(l.level) << qint64(l.group) << l.keys
            << l.caption;
    // Pages compress several times over at the fastest level, keeping long previews small on disk.
    const QByteArray packed = qCompress(bytes, 1);
    const char* p = packed.constData();
    qint64 left = packed.size();
    // size_ stays put until the whole page is written, so a failure leaves the earlier pages and
    // their offsets valid.
    qint64 at = size_;
    while (left > 0) {
        const ssize_t n = ::pwrite(fd_, p, size_t(left), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A page written in part is no page: cut back to the pages kept (should that fail
            // too, the file only keeps bytes no offset points to).
            const int error = n < 0 ? errno : ENOSPC;
            [[maybe_unused]] const int cut = ::ftruncate(fd_, off_t(size_));
            fail("Cannot write the page cache", error);
        }
        // pwrite may take fewer bytes than asked; the loop goes on with the rest.
        p += n;
        left -= n;
        at += n;
    }
    // A page ends where the next begins: packed sizes of 900 and 1100 bytes, starting from 0, give
    // offsets 0 and 900 and a size_ of 2000.
    offsets_.push_back(size_);
    size_ = at;
}

std::shared_ptr<const Page> PageCache::page(int index) const {
    if (index < 0 || index >= count())
        return nullptr;
    for (auto it = recent_.begin(); it != recent_.end(); ++it) {
        // Compares page numbers with the index, so pages must be appended in order and numbered
        // from 1. A hit moves to the front, keeping the list sorted by last use.
        if ((*it)->number == index + 1) {
            recent_.splice(recent_.begin(), recent_, it);
            return recent_.front();
        }
    }
    auto page = std::make_shared<Page>();
    const qint64 end = index + 1 < count() ? offsets_[index + 1] : size_;
    QByteArray packed(end - offsets_[index], Qt::Uninitialized);
    for (qint64 got = 0; got < packed.size();) {
        const ssize_t n = ::pread(fd_, packed.data() + got, size_t(packed.size() - got),
                                  off_t(offsets_[index] + got));
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 means the file ended early and sets no errno, hence EIO.
        if (n <= 0)
            fail("Cannot read the page cache", n < 0 ? errno : EIO);
        got += n;
    }
    const QByteArray bytes = qUncompress(packed);
    QDataStream in(bytes);
    in.setFloatingPointPrecision(QDataStream::SinglePrecision);
    qint32 number = 0;
    quint32 n = 0;
    in >> number >> n;
    page->number = number;
    page->ops.resize(n);
    for (PageOp& op : page->ops) {
        // Locals of the exact widths append wrote, since the stream reads as many bytes as the
        // variable's type has.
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
    quint32 links = 0;
    in >> links;
    page->links.resize(links);
    for (PageLink& l : page->links) {
        qint32 level = 0;
        qint64 group = 0;
        in >> l.x >> l.y >> l.w >> l.h >> level >> group >> l.keys >> l.caption;
        l.level = level;
        l.group = group;
    }
    recent_.push_front(page);
    // Evicts the page unused for longest; a caller still holding its shared_ptr keeps it alive.
    if (recent_.size() > kRecentPages)
        recent_.pop_back();
    return page;
}

} // namespace pendrec::report
