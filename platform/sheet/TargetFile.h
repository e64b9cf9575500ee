#pragma once

#include <QString>
#include <stdexcept>

namespace pendrec::sheet {

// A file that could not be written where it was asked for.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writing a file so that the target is never left half-written: the content goes to a temporary
// file in the target's folder (same file system, so the final rename is atomic) and replaces the
// target only on commit(). Without commit() the temporary file is removed.
class TargetFile {
public:
    // Refuses (FileError) an empty path, a path naming a folder, a folder that does not exist or
    // cannot be written, and an existing target that is read-only; otherwise creates the
    // temporary file.
    explicit TargetFile(const QString& path);
    ~TargetFile();
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    const QString& path() const { return path_; }
    // Where the writer puts the content (the file exists, empty).
    const QString& tempPath() const { return tempPath_; }

    // Renames the temporary file over the target. It keeps the permissions of the file it
    // replaces; a new file gets the usual ones (the process umask applied to rw-rw-rw-).
    void commit();

private:
    QString path_;
    QString tempPath_;
    bool committed_ = false;
};

} // namespace pendrec::sheet
