#pragma once

// Internal to platform/report: not part of the module's interface, may change without notice.

#include <QIODevice>
#include <QString>

namespace pendrec::report {

// The file a print job's PDF is written into before it goes to the queue: an unnamed file in the
// temporary folder (TMPDIR), so that no run, not even a killed one, leaves the report's data
// there. It counts what was written and keeps the first write error, which the PDF engine writing
// into it does not look at.
class SpoolFile : public QIODevice {
public:
    // Throws ReportError (naming the folder and the system's reason) when no file can be made.
    SpoolFile();
    ~SpoolFile() override;

    // Writes what is still buffered; then throws ReportError, with the system's reason, when any
    // write failed or the file holds fewer bytes than were written to it.
    void finish();
    int descriptor() const { return fd_; }
    qint64 size() const { return written_; }
    // Reads `length` bytes at `offset` (short at the end of the file).
    QByteArray readAt(qint64 offset, qint64 length) const;

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool flushBuffer();

    QString folder_;
    int fd_ = -1;
    QByteArray buffer_;
    qint64 written_ = 0;
    int error_ = 0;
};

} // namespace pendrec::report
