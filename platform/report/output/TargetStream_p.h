#pragma once

// Internal to platform/report: not part of the module's interface.

#include <QByteArray>
#include <QString>

namespace pendrec::report {

// A file written beside its target (a PartFile) through a buffer, and renamed over the target by
// commit(): until then the target stays as it was, and a stream destroyed without commit()
// removes its part. Write failures throw ReportError with the system's reason ("Cannot write
// FILE: ...").
class TargetStream {
public:
    explicit TargetStream(const QString& fileName);
    ~TargetStream();
    TargetStream(const TargetStream&) = delete;
    TargetStream& operator=(const TargetStream&) = delete;

    // Refuses a target that may not be replaced, removes stale parts, creates the part.
    void open();
    void write(const QByteArray& bytes) {
        buffer_ += bytes;
        if (buffer_.size() >= kFlushBytes)
            flush();
    }
    void write(const char* bytes) { write(QByteArray(bytes)); }
    void commit();

private:
    static constexpr qsizetype kFlushBytes = 1 << 16;
    void flush();
    [[noreturn]] void fail(int error) const;
    [[noreturn]] void fail(const QString& why) const;

    QString fileName_;
    QByteArray part_;
    int fd_ = -1;
    QByteArray buffer_;
};

} // namespace pendrec::report
