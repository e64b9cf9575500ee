#pragma once

#include <QString>
#include <sys/types.h>

// The file a headless run writes (--pdf, --xlsx). The plug-in writes it beside the target and
// renames it over the old one, so the old file stays until a new one is complete; this class
// tells the host beforehand whether the target can be written at all, and afterwards whether
// this run replaced it (an old file left in place is no proof of a new report).
class OutputTarget {
public:
    explicit OutputTarget(const QString& path);

    const QString& path() const { return path_; }

    // Why the target is refused ("Cannot write PATH: REASON") and the exit status that says so;
    // no reason when it can be written.
    struct Refusal {
        int status = 0;
        QString why;
        explicit operator bool() const { return !why.isEmpty(); }
    };
    // Before the run: something that is not a regular file (a folder, a FIFO, a device; a
    // symbolic link counts by what it points to) is a mistake in the job, status 2; a missing or
    // unwritable folder, an existing file that is read-only or not this user's to write, status 1.
    Refusal refusal() const;
    // Once the database is open and the plug-in loaded: the target is the database file
    // `database`, or another file this process has open or mapped (the plug-in, a library), which
    // the new report would replace; status 2.
    Refusal openFileRefusal(const QString& database) const;

    // True when a non-empty file now stands at the path that is not the one found at
    // construction.
    bool replaced() const;

private:
    struct Identity {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        long long changedNs = 0;
    };
    static Identity identify(const QString& path, long long* size = nullptr);
    Refusal cannot(int status, const QString& why) const;

    QString path_;
    Identity before_;
};
