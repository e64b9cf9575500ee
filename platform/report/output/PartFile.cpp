/*
 * Names, checks and cleans up the temporary file that a writer fills before renaming it over its
 * target. nameFor() and removeStale() share one name layout through host(), so a change to one
 * must be made in the other. refusal() is meant for the start of a write, keepMode() for its end,
 * while the part is still open.
 */
#include "platform/report/output/PartFile_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace pendrec::report {

namespace {

// The machine's name as it appears in part names: no dash, so that the name splits back.
QByteArray host() {
    QByteArray name = QSysInfo::machineHostName().toUtf8();
    name.replace('-', '_');
    name.replace('/', '_');
    return name.isEmpty() ? QByteArray("localhost") : name;
}

// Signal 0 delivers nothing and only tests for the process; zero and negative numbers would
// address process groups.
bool running(qint64 pid) {
    // EPERM: the process exists but belongs to another user.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

QByteArray PartFile::nameFor(const QByteArray& target) {
    static std::atomic<unsigned> serial{0};
    return target + ".part-" + host() + '-' + QByteArray::number(qint64(::getpid())) + '-' +
           QByteArray::number(++serial);
}

int PartFile::removeStale(const QByteArray& target) {
    const QFileInfo info(QFile::decodeName(target));
    const QString prefix = info.fileName() + QStringLiteral(".part-");
    // The folder listing only narrows the choice; this pattern decides, and its one group captures
    // the process number.
    const QRegularExpression pattern(
        QStringLiteral("^%1%2-(\\d+)-\\d+$")
            .arg(QRegularExpression::escape(prefix),
                 QRegularExpression::escape(QString::fromUtf8(host()))));
    QDir folder(info.absolutePath());
    int removed = 0;
    for (const QString& name :
         folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (m.hasMatch() && !running(m.captured(1).toLongLong()) && folder.remove(name))
            ++removed;
    }
    return removed;
}

QString PartFile::refusal(const QByteArray& target) {
    struct stat st {};
    // A target that does not exist yet is no reason to refuse.
    if (::stat(target.constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return QString();
    // Tested before access(), which lets root write despite the mode.
    if ((st.st_mode & 0222) == 0)
        return QStringLiteral("the file is read-only");
    if (::access(target.constData(), W_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

void PartFile::keepMode(int fd, const QByteArray& target) {
    struct stat st {};
    if (::stat(target.constData(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
}

} // namespace pendrec::report
