#pragma once

#include <QByteArray>
#include <QString>

namespace pendrec::files {

// The file a writer fills beside its target and renames over it when complete:
// "TARGET.part-HOST-PID-N". The host and process in the name let a later run in the same folder
// remove the parts a killed process left behind, and only those: a part of a live process, or of
// another machine sharing the folder, stays. Paths are encoded (QFile::encodeName).
class PartFile {
public:
    // A new part name for `target`, unique in this process.
    static QByteArray nameFor(const QByteArray& target);
    // Removes the parts of `target` left by processes of this machine that no longer run.
    // Returns how many were removed.
    static int removeStale(const QByteArray& target);
    // Removes the parts of `target` of this process (a run that is being stopped). Returns how
    // many were removed.
    static int removeOwn(const QByteArray& target);
    // Why `target` may not be replaced, or empty: something that is not a regular file (a
    // folder, a FIFO, a device; a symbolic link counts by what it points to, and is replaced, not
    // followed), an existing file without any write permission (read-only on purpose, also for
    // root) or one this user may not write.
    static QString refusal(const QByteArray& target);
    // Gives the open part `fd` the owner, group and permissions of the file it is to replace, so
    // that replacing a file does not change who may read it: the owner and group as far as this
    // process may set them. A new file keeps the usual ones.
    static void keepOwnerAndMode(int fd, const QByteArray& target);
    // Makes the part `fd` durable, closes it (in every case) and renames `part` over `target`:
    // the rename is the commit point. Then makes the rename durable in the folder. Returns 0,
    // or the errno of the step that failed; on failure the caller removes the part.
    static int commit(int fd, const QByteArray& part, const QByteArray& target);
};

} // namespace pendrec::files
