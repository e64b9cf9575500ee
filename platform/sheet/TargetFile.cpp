#include "platform/sheet/TargetFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace pendrec::sheet {

namespace {

[[noreturn]] void refuse(const QString& path, const QString& why) {
    throw FileError(QStringLiteral("Cannot write %1: %2").arg(path, why).toStdString());
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

TargetFile::TargetFile(const QString& path) : path_(path) {
    if (path.trimmed().isEmpty())
        refuse(path, QStringLiteral("no file name"));
    const QFileInfo target(path);
    if (target.isDir())
        refuse(path, QStringLiteral("it is a folder"));
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists())
        refuse(path, QStringLiteral("the folder does not exist"));
    if (!folder.isDir())
        refuse(path, QStringLiteral("%1 is not a folder").arg(folder.filePath()));
    // No write permission for anyone marks a read-only file, also for a user (root) whom the
    // system would let write it anyway.
    constexpr QFile::Permissions anyWrite =
        QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (target.exists() && (!target.isWritable() || !(target.permissions() & anyWrite)))
        refuse(path, QStringLiteral("the file is read-only"));

    QTemporaryFile temp(folder.absoluteFilePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    temp.setAutoRemove(false);
    if (!temp.open())
        refuse(path, temp.errorString());
    tempPath_ = temp.fileName();
}

TargetFile::~TargetFile() {
    if (!committed_ && !tempPath_.isEmpty())
        QFile::remove(tempPath_);
}

void TargetFile::commit() {
    const QByteArray from = QFile::encodeName(tempPath_);
    const QByteArray to = QFile::encodeName(path_);
    struct stat existing {};
    const mode_t mode = ::stat(to.constData(), &existing) == 0 ? (existing.st_mode & 07777)
                                                               : (0666 & ~currentUmask());
    ::chmod(from.constData(), mode);
    if (std::rename(from.constData(), to.constData()) != 0)
        refuse(path_, QString::fromLocal8Bit(std::strerror(errno)));
    committed_ = true;
}

} // namespace pendrec::sheet
