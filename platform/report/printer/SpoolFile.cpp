/*
 * A write-only device that collects a PDF in a nameless temporary file. Writes gather in a memory
 * buffer and go to disk in large pieces; the first failure is remembered rather than reported at
 * once. Finishing flushes the rest and raises that failure, and it must come before anyone reads
 * the file back or uses its descriptor.
 */
#include "platform/report/printer/SpoolFile.h"

#include "platform/report/pipeline/ReportError.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pendrec::report {

namespace {

// Written to the file in pieces of this size, not in the PDF engine's many small ones.
constexpr qsizetype kBufferBytes = 256 * 1024;

[[noreturn]] void fail(const QString& what, const QString& folder, int error) {
    throw ReportError(QStringLiteral("%1 in %2: %3")
                          .arg(what, folder, QString::fromLocal8Bit(std::strerror(error)))
                          .toStdString());
}

} // namespace

SpoolFile::SpoolFile() : folder_(QDir::tempPath()) {
    const QByteArray folder = QFile::encodeName(folder_);
    fd_ = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These errors mean that the kernel or the file system does not know O_TMPFILE. Others, such
    // as a missing permission, go straight to the exception.
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a named one, unlinked at once.
        static std::atomic<unsigned> serial{0};
        const QByteArray name = folder + "/pendrec-print-" +
                                QByteArray::number(qint64(::getpid())) + '-' +
                                QByteArray::number(++serial);
        // O_EXCL refuses a file that already exists, and process id plus serial keep names apart
        // within and between running processes. After the unlink the data lives until the
        // descriptor is closed.
        fd_ = ::open(name.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            ::unlink(name.constData());
    }
    if (fd_ < 0)
        fail(QStringLiteral("Cannot create the print job's file"), folder_, errno);
    buffer_.reserve(kBufferBytes);
    // Unbuffered, because buffer_ already does the collecting and a second buffer in QIODevice
    // would hold back bytes that finish() could not see.
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

SpoolFile::~SpoolFile() {
    // Bytes still buffered are dropped: a job that was never finished has no use for them.
    if (fd_ >= 0)
        ::close(fd_);
}

// Reading through the device is refused; the content is read back with readAt().
qint64 SpoolFile::readData(char*, qint64) {
    return -1;
}

qint64 SpoolFile::writeData(const char* data, qint64 size) {
    buffer_.append(data, size);
    // Counts bytes accepted, not bytes stored, and success is returned even after a disk error.
    // finish() compares this count with the real file size.
    written_ += size;
    if (buffer_.size() >= kBufferBytes)
        flushBuffer();
    return size;
}

bool SpoolFile::flushBuffer() {
    const char* p = buffer_.constData();
    qint64 left = buffer_.size();
    // Once an error is kept, later flushes write nothing, so the first reason survives and no data
    // lands after a gap.
    while (left > 0 && error_ == 0) {
        const ssize_t n = ::write(fd_, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that stores nothing sets no errno, so it is recorded as a full disk.
            error_ = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= n;
    }
    // Cleared after a failure too, or the buffer would grow with the rest of the report.
    buffer_.clear();
    return error_ == 0;
}

void SpoolFile::finish() {
    flushBuffer();
    if (error_ != 0)
        fail(QStringLiteral("Cannot write the print job's file"), folder_, error_);
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        fail(QStringLiteral("Cannot read the print job's file"), folder_, errno);
    if (st.st_size != written_)
        throw ReportError(QStringLiteral("The print job's file in %1 holds %2 of the %3 bytes "
                                         "written to it")
                              .arg(folder_)
                              .arg(qint64(st.st_size))
                              .arg(written_)
                              .toStdString());
}

QByteArray SpoolFile::readAt(qint64 offset, qint64 length) const {
    QByteArray out(qsizetype(std::max<qint64>(0, length)), '\0');
    qint64 done = 0;
    while (done < length) {
        const ssize_t n =
            ::pread(fd_, out.data() + done, size_t(length - done), off_t(offset + done));
        // An interrupted read is repeated. End of file and a read error both end the loop and give
        // a shorter result, so callers must check what they got.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    out.truncate(qsizetype(done));
    return out;
}

} // namespace pendrec::report
