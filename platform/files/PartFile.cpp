#include "platform/files/PartFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pendrec::files {

namespace {

// The machine's name as it appears in part names: no dash, so that the name splits back.
QByteArray host() {
    QByteArray name = QSysInfo::machineHostName().toUtf8();
    name.replace('-', '_');
    name.replace('/', '_');
    return name.isEmpty() ? QByteArray("localhost") : name;
}

bool running(qint64 pid) {
    // EPERM: the process exists but belongs to another user.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// Removes the parts of `target` whose process `remove` chooses.
template <typename Choose> int removeParts(const QByteArray& target, Choose remove) {
    const QFileInfo info(QFile::decodeName(target));
    const QString prefix = info.fileName() + QStringLiteral(".part-");
    // A part may have a part of its own (a writer asked to write the part of another, as the
    // batch host's scripts do): both are the same process's.
    const QString self = QRegularExpression::escape(QString::fromUtf8(host()));
    const QRegularExpression pattern(QStringLiteral("^%1%2-(\\d+)-\\d+(\\.part-%2-\\d+-\\d+)?$")
                                         .arg(QRegularExpression::escape(prefix), self));
    QDir folder(info.absolutePath());
    int removed = 0;
    for (const QString& name :
         folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (m.hasMatch() && remove(m.captured(1).toLongLong()) && folder.remove(name))
            ++removed;
    }
    return removed;
}

QString kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

} // namespace

QByteArray PartFile::nameFor(const QByteArray& target) {
    static std::atomic<unsigned> serial{0};
    return target + ".part-" + host() + '-' + QByteArray::number(qint64(::getpid())) + '-' +
           QByteArray::number(++serial);
}

int PartFile::removeStale(const QByteArray& target) {
    return removeParts(target, [](qint64 pid) { return !running(pid); });
}

int PartFile::removeOwn(const QByteArray& target) {
    const qint64 self = ::getpid();
    return removeParts(target, [self](qint64 pid) { return pid == self; });
}

QString PartFile::refusal(const QByteArray& target) {
    struct stat link {};
    if (::lstat(target.constData(), &link) != 0)
        return QString();
    struct stat st = link;
    if (S_ISLNK(link.st_mode) && ::stat(target.constData(), &st) != 0)
        return QStringLiteral("it is a symbolic link to nothing");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("it is a folder");
    // Writing there would replace the FIFO or device by a file: whatever reads it gets nothing.
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("it is %1, not a regular file").arg(kindOf(st.st_mode));
    if ((st.st_mode & 0222) == 0)
        return QStringLiteral("the file is read-only");
    if (::access(target.constData(), W_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

void PartFile::keepOwnerAndMode(int fd, const QByteArray& target) {
    struct stat st {};
    if (::stat(target.constData(), &st) != 0)
        return;
    // Owner and group first: changing them may clear the set-id bits the mode then restores.
    // A process that may not give the file away keeps what it may: the group, else nothing.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), st.st_gid);
    ::fchmod(fd, st.st_mode & 07777);
}

int PartFile::commit(int fd, const QByteArray& part, const QByteArray& target) {
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    // Some file systems report a lack of space only when the file is closed.
    const bool closed = ::close(fd) == 0;
    if (!synced)
        return syncError;
    if (!closed)
        return errno;
    if (::rename(part.constData(), target.constData()) != 0)
        return errno;
    // The rename itself lasts once the folder is written; a file system that cannot sync a
    // folder has nothing more to do.
    const QByteArray folder =
        QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

} // namespace pendrec::files
