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
    // Why the file cannot be written ("Cannot write PATH: REASON"), or empty: a folder, a missing
    // or unwritable folder, an existing file that is read-only or not this user's to write.
    QString refusal() const;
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

    QString path_;
    Identity before_;
};
