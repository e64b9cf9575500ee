/*
 * Takes a directory for one process and recognises the file names that belong to it. claim()
 * creates the directory, checks its owner, closes it to other users and only then takes a
 * non-blocking flock on a file inside; the descriptor in lock_ holds that lock until the
 * destructor closes it. Call claim() once: a second call would open the file anew and be stopped
 * by the object's own lock.
 */
#include "server/runs/ResultFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

ResultFolder::~ResultFolder() {
    if (lock_ >= 0)
        ::close(lock_); // the lock goes with the descriptor
}

void ResultFolder::claim() {
    const std::string folder = path_.toStdString();
    if (!QDir().mkpath(path_))
        throw std::runtime_error("cannot make the result folder " + folder);
    const QByteArray encoded = QFile::encodeName(path_);
    struct stat st {};
    // lstat looks at a symbolic link itself, so a path that is a link is refused even when it
    // leads to a directory.
    if (::lstat(encoded.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw std::runtime_error("the result folder " + folder + " is not a folder of this user");
    if (::chmod(encoded.constData(), 0700) != 0)
        throw std::runtime_error("cannot make the result folder " + folder + " private");
    const QByteArray lockPath = QFile::encodeName(QDir(path_).filePath(QLatin1String(kLockName)));
    // Not inherited by the runs' children: a child left running must not keep the folder locked.
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot open the lock file of the result folder " + folder);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because pread and close may change errno.
        const int why = errno;
        char holder[32] = {};
        const ssize_t n = ::pread(fd, holder, sizeof holder - 1, 0);
        ::close(fd);
        if (why == EWOULDBLOCK)
            throw InUse(
                "the result folder " + folder + " is in use by another pendrec-server" +
                (n > 0 ? " (process " + QByteArray(holder, int(n)).trimmed().toStdString() + ")"
                       : std::string()) +
                "; give each server a folder of its own (PENDREC_SERVER_RESULTS)");
        throw std::runtime_error("cannot lock the result folder " + folder);
    }
    lock_ = fd;
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // Emptied first, or 99 written over 12345 would leave a stray 45 on a second line. The number
    // only serves the InUse message, so failing to write it does not undo the claim.
    if (::ftruncate(fd, 0) == 0)
        (void)::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
}

// The second form, with a leading dot, exists for xlsx only. The lock file's name fits neither
// form.
bool ResultFolder::ownName(const QString& name) {
    static const QRegularExpression own(
        QStringLiteral("^(?:[0-9a-f]{32}\\.(?:json|pdf|xlsx|dados)(?:\\.part-.+|\\.[A-Za-z0-9]{6})?"
                       "|\\.[0-9a-f]{32}\\.xlsx\\.[A-Za-z0-9]{6})$"));
    return own.match(name).hasMatch();
}
