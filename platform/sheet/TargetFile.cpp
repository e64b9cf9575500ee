/*
 * Creates a part file beside the target, lets a writer fill it by name, and puts it in the
 * target's place on commit(). The constructor makes its checks before it touches the folder; the
 * destructor removes the part file unless commit() got to its end.
 */
#include "platform/sheet/TargetFile.h"

#include "platform/files/PartFile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pendrec::sheet {

using files::PartFile;

namespace {

[[noreturn]] void refuse(const QString& path, const QString& why) {
    throw FileError(QStringLiteral("Cannot write %1: %2").arg(path, why).toStdString());
}

} // namespace

TargetFile::TargetFile(const QString& path) : path_(path) {
    if (path.trimmed().isEmpty())
        refuse(path, QStringLiteral("no file name"));
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists())
        refuse(path, QStringLiteral("the folder does not exist"));
    if (!folder.isDir())
        refuse(path, QStringLiteral("%1 is not a folder").arg(folder.filePath()));
    const QByteArray encoded = QFile::encodeName(target.absoluteFilePath());
    if (const QString refusal = PartFile::refusal(encoded); !refusal.isEmpty())
        refuse(path, refusal);
    // Named as the PDF writer's parts are, so that the next run removes what a killed one left.
    PartFile::removeStale(encoded);
    const QByteArray part = PartFile::nameFor(encoded);
    // O_EXCL makes the call fail rather than reuse a file of that name. Only the empty file is
    // wanted here: the writer opens it again by its path.
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        refuse(path, QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    tempPath_ = QFile::decodeName(part);
}

TargetFile::~TargetFile() {
    if (!committed_ && !tempPath_.isEmpty())
        QFile::remove(tempPath_);
}

void TargetFile::commit() {
    const QByteArray from = QFile::encodeName(tempPath_);
    const QByteArray to = QFile::encodeName(QFileInfo(path_).absoluteFilePath());
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        refuse(path_, QString::fromLocal8Bit(std::strerror(errno)));
    // Owner and mode are copied while the target still is the old file, before commit replaces it.
    PartFile::keepOwnerAndMode(fd, to);
    if (const int error = PartFile::commit(fd, from, to))
        refuse(path_, QString::fromLocal8Bit(std::strerror(error)));
    // Reached only on success; after a refusal above, the destructor still removes the part file.
    committed_ = true;
}

} // namespace pendrec::sheet
