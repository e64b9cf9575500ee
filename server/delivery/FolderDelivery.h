#pragma once

#include <QDateTime>
#include <QString>

// Puts a report file into a folder under a root the administrator configured. The file's path
// below the root comes from a pattern with the date ({data} yyyy-MM-dd, {hora} HHmm, {id} the
// run), which a user may write; nothing it says leads out of the root: absolute paths, "." and
// ".." are refused, and no symbolic link is followed below the root (one planted there is
// refused as a folder, and replaced, not written through, as the file). The file is written
// beside its final name and renamed into place, so a reader never sees half of it.
class FolderDelivery {
public:
    explicit FolderDelivery(QString root) : root_(std::move(root)) {}

    // The path below the root, or empty with `problem` set when the pattern leads elsewhere.
    static QString expand(const QString& pattern, const QDateTime& when, const QString& runId,
                          QString* problem);
    // Delivers `source`; empty on success, else why not (in Portuguese, for the owner).
    QString deliver(const QString& source, const QString& pattern, const QDateTime& when,
                    const QString& runId) const;

private:
    QString root_;
};
