#include "tools/host/OutputTarget.h"

#include <QFile>
#include <QFileInfo>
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

QString OutputTarget::refusal() const {
    const auto cannot = [&](const QString& why) {
        return QStringLiteral("Cannot write %1: %2").arg(path_, why);
    };
    const QFileInfo target(path_);
    if (target.isDir())
        return cannot(QStringLiteral("it is a folder"));
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0)
        return cannot(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(st.st_mode))
        return cannot(QStringLiteral("%1 is not a folder").arg(target.absolutePath()));
    // The new file is made in the folder and renamed over the old one.
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return cannot(QString::fromLocal8Bit(std::strerror(errno)));
    if (!before_.exists)
        return QString();
    // A file without any write permission is read-only on purpose, also for root, whom the
    // system would let replace it.
    struct stat file {};
    ::stat(QFile::encodeName(path_).constData(), &file);
    if ((file.st_mode & 0222) == 0)
        return cannot(QStringLiteral("the file is read-only"));
    if (::access(QFile::encodeName(path_).constData(), W_OK) != 0)
        return cannot(QString::fromLocal8Bit(std::strerror(errno)));
    return QString();
}

bool OutputTarget::replaced() const {
    long long size = 0;
    const Identity now = identify(path_, &size);
    if (!now.exists || size == 0)
        return false;
    return !before_.exists || now.device != before_.device || now.inode != before_.inode ||
           now.changedNs != before_.changedNs;
}
