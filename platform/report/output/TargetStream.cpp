#include "platform/report/output/TargetStream_p.h"

#include "platform/report/output/PartFile_p.h"
#include "platform/report/pipeline/ReportError.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace pendrec::report {

TargetStream::TargetStream(const QString& fileName) : fileName_(fileName) {}

TargetStream::~TargetStream() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(part_.constData());
    }
}

void TargetStream::fail(int error) const {
    fail(QString::fromLocal8Bit(std::strerror(error)));
}

void TargetStream::fail(const QString& why) const {
    throw ReportError("Cannot write " + fileName_.toStdString() + ": " + why.toStdString());
}

void TargetStream::open() {
    const QByteArray target = QFile::encodeName(fileName_);
    // The rename would replace a read-only file as well: refused before anything is written.
    if (const QString refusal = PartFile::refusal(target); !refusal.isEmpty())
        fail(refusal);
    PartFile::removeStale(target);
    part_ = PartFile::nameFor(target);
    fd_ = ::open(part_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0)
        fail(errno);
}

void TargetStream::flush() {
    // The system calls themselves, so that a full disk or a size limit comes with the system's
    // own reason.
    const char* p = buffer_.constData();
    qsizetype left = buffer_.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        p += n;
        left -= n;
    }
    buffer_.clear();
}

void TargetStream::commit() {
    flush();
    PartFile::keepMode(fd_, QFile::encodeName(fileName_));
    const int fd = std::exchange(fd_, -1);
    // Some file systems report a lack of space only when the file is closed.
    const bool closed = ::close(fd) == 0;
    const int error = errno;
    if (!closed || ::rename(part_.constData(), QFile::encodeName(fileName_).constData()) != 0) {
        const int reason = closed ? errno : error;
        ::unlink(part_.constData());
        fail(reason);
    }
}

} // namespace pendrec::report
