#pragma once

#include <QString>
#include <stdexcept>

namespace pendrec::sheet {

// A file that could not be written where it was asked for.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writing a file so that the target is never left half-written: the content goes to a part file
// in the target's folder ("TARGET.part-HOST-PID-N", as the PDF writer's: the next run removes
// those a killed process left) and replaces the target only on commit(). Without commit() the
// part file is removed.
class TargetFile {
public:
    // Refuses (FileError) an empty path, a folder that does not exist or cannot be written, and
    // an existing target that is not a regular file (a folder, a FIFO, a device) or is
    // read-only; otherwise creates the part file.
    explicit TargetFile(const QString& path);
    ~TargetFile();
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    const QString& path() const { return path_; }
    // Where the writer puts the content (the file exists, empty).
    const QString& tempPath() const { return tempPath_; }

    // Makes the part file durable and renames it over the target. It keeps the owner, group and
    // permissions of the file it replaces, as far as the process may; a new file gets the usual
    // ones (the process umask applied to rw-rw-rw-).
    void commit();

private:
    QString path_;
    QString tempPath_;
    bool committed_ = false;
};

} // namespace pendrec::sheet
