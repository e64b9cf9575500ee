#pragma once

// Internal to platform/report: not part of the module's interface.

#include <QByteArray>
#include <QString>

namespace pendrec::report {

// The file a writer fills beside its target and renames over it when complete:
// "TARGET.part-HOST-PID-N". The host and process in the name let a later run in the same folder
// remove the parts a killed process left behind, and only those: a part of a live process, or of
// another machine sharing the folder, stays.
class PartFile {
public:
    // A new part name for `target` (encoded path), unique in this process.
    static QByteArray nameFor(const QByteArray& target);
    // Removes the parts of `target` left by processes of this machine that no longer run.
    // Returns how many were removed.
    static int removeStale(const QByteArray& target);
    // Why `target` may not be replaced, or empty: an existing file without any write permission
    // (read-only on purpose, also for root) or one this user may not write.
    static QString refusal(const QByteArray& target);
    // Gives the open part `fd` the permissions of the file it is to replace, so that replacing a
    // file does not widen or narrow who may read it; a new file keeps the usual ones.
    static void keepMode(int fd, const QByteArray& target);
};

} // namespace pendrec::report
