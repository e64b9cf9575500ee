#include "tools/host/OutputTarget.h"

#include "platform/files/PartFile.h"
#include "tools/host/ExitStatus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

OutputTarget::OutputTarget(const QString& path)
    : path_(QFileInfo(path).absoluteFilePath()), before_(identify(path_)) {}

OutputTarget::Identity OutputTarget::identify(const QString& path, long long* size) {
    Identity id;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return id;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.changedNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    if (size)
        *size = st.st_size;
    return id;
}

OutputTarget::Refusal OutputTarget::cannot(int status, const QString& why) const {
    return {status, QStringLiteral("Cannot write %1: %2").arg(path_, why)};
}

OutputTarget::Refusal OutputTarget::refusal() const {
    const QFileInfo target(path_);
    const QByteArray file = QFile::encodeName(path_);
    // Replacing a FIFO, a device or a folder by a report is never what a job means.
    struct stat link {};
    if (::lstat(file.constData(), &link) == 0) {
        struct stat st = link;
        const bool dangling = S_ISLNK(link.st_mode) && ::stat(file.constData(), &st) != 0;
        if (dangling || !S_ISREG(st.st_mode))
            return cannot(exit_status::BadUsage, pendrec::files::PartFile::refusal(file));
    }
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0)
        return cannot(exit_status::NotWritten, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(st.st_mode))
        return cannot(exit_status::NotWritten,
                      QStringLiteral("%1 is not a folder").arg(target.absolutePath()));
    // The new file is made in the folder and renamed over the old one.
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return cannot(exit_status::NotWritten, QString::fromLocal8Bit(std::strerror(errno)));
    if (!before_.exists)
        return {};
    // A file without any write permission is read-only on purpose, also for root, whom the
    // system would let replace it.
    if (const QString why = pendrec::files::PartFile::refusal(file); !why.isEmpty())
        return cannot(exit_status::NotWritten, why);
    return {};
}

OutputTarget::Refusal OutputTarget::openFileRefusal(const QString& database) const {
    struct stat target {};
    if (::stat(QFile::encodeName(path_).constData(), &target) != 0)
        return {};
    const auto same = [&](const struct stat& other) {
        return other.st_dev == target.st_dev && other.st_ino == target.st_ino;
    };
    struct stat st {};
    if (!database.isEmpty() && ::stat(QFile::encodeName(database).constData(), &st) == 0 &&
        same(st))
        return cannot(exit_status::BadUsage, QStringLiteral("it is the database this run reads"));
    // Every file the process has open (the database's journal, the script) and every file it
    // has mapped (the plug-in and the libraries).
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
        if (::stat(QFile::encodeName(fds.filePath(fd)).constData(), &st) == 0 &&
            S_ISREG(st.st_mode) && same(st))
            return cannot(exit_status::BadUsage, QStringLiteral("this run has the file open"));
    // Mapped files are compared by their path's identity: the device the table gives is the
    // underlying one on an overlay file system, not the one stat() reports.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly)) {
        QSet<QByteArray> seen;
        // "start-end perms offset major:minor inode path"; the file's size reads 0, so it is
        // read to its end rather than up to its size.
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            const QByteArray mapped = fields.size() > 5 ? fields.last() : QByteArray();
            if (!mapped.startsWith('/') || seen.contains(mapped))
                continue;
            seen.insert(mapped);
            if (::stat(mapped.constData(), &st) == 0 && same(st))
                return cannot(exit_status::BadUsage,
                              QStringLiteral("this run has the file loaded"));
        }
    }
    return {};
}

bool OutputTarget::replaced() const {
    long long size = 0;
    const Identity now = identify(path_, &size);
    if (!now.exists || size == 0)
        return false;
    return !before_.exists || now.device != before_.device || now.inode != before_.inode ||
           now.changedNs != before_.changedNs;
}
