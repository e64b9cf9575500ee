/*
 * Copies a report file to a path built from a pattern, working on directory descriptors instead of
 * full path names. deliver() has expand() fill in and check the pattern, then walks down from the
 * root one folder at a time, creating those that are absent. The data goes to a temporary name in
 * the last folder, is synced and then renamed. Each step depends on the descriptor the one before
 * it opened, and the first failure ends the delivery with a message.
 */
#include "server/delivery/FolderDelivery.h"

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A descriptor closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // Swapping hands the old descriptor to the source object, whose destructor then closes it.
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString FolderDelivery::expand(const QString& pattern, const QDateTime& when, const QString& runId,
                               QString* problem) {
    QString path = pattern;
    path.replace(QLatin1String("{data}"), when.toString(QStringLiteral("yyyy-MM-dd")));
    path.replace(QLatin1String("{hora}"), when.toString(QStringLiteral("HHmm")));
    path.replace(QLatin1String("{id}"), runId);
    // The checks run on the filled-in text, so a value put in for a placeholder has to pass them
    // too. At 07:05, "{id}/{hora}.pdf" for run "ab12" gives "ab12/0705.pdf".
    const QStringList parts = path.split(QLatin1Char('/'));
    bool ok = !path.isEmpty() && !path.startsWith(QLatin1Char('/')) && path.size() <= 255;
    // Splitting "a//b" or "a/" yields an empty part, which is refused. Names with a leading dot
    // are refused as well, which keeps delivered names apart from the dotted temporary ones
    // deliver() uses.
    for (const QString& p : parts)
        ok = ok && !p.isEmpty() && p != QLatin1String(".") && p != QLatin1String("..") &&
             !p.contains(QChar(0)) && !p.startsWith(QLatin1Char('.'));
    if (!ok) {
        *problem = QStringLiteral("Caminho inválido para a pasta: use nomes relativos à pasta "
                                  "configurada, sem \"..\" nem \"/\" no início.");
        return QString();
    }
    return path;
}

QString FolderDelivery::deliver(const QString& source, const QString& pattern,
                                const QDateTime& when, const QString& runId) const {
    QString problem;
    const QString path = expand(pattern, when, runId, &problem);
    if (path.isEmpty())
        return problem;
    // The root itself is the administrator's choice and is opened as given.
    Fd dir(::open(QFile::encodeName(root_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return QStringLiteral("A pasta de entrega não abre: %1").arg(systemError());
    QStringList parts = path.split(QLatin1Char('/'));
    const QByteArray name = QFile::encodeName(parts.takeLast());
    for (const QString& part : parts) {
        const QByteArray p = QFile::encodeName(part);
        // A folder that already exists is fine; whether the name really is a folder is settled by
        // the open that follows.
        if (::mkdirat(dir.get(), p.constData(), 0750) != 0 && errno != EEXIST)
            return QStringLiteral("Não foi possível criar a pasta \"%1\": %2")
                .arg(part, systemError());
        // O_NOFOLLOW: a link planted below the root is never a way out of it.
        Fd next(
            ::openat(dir.get(), p.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0)
            return QStringLiteral("\"%1\" não é uma pasta dentro da pasta de entrega.").arg(part);
        // From here on `dir` is the child folder; the parent's descriptor is now in `next` and
        // closes at the end of this pass.
        dir = std::move(next);
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("O arquivo do relatório não abre.");
    // O_EXCL makes the open fail if this name is already there, so an existing file is never
    // written into.
    const QByteArray part = "." + name + ".part-" + QByteArray::number(::getpid());
    Fd out(::openat(dir.get(), part.constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640));
    if (out.get() < 0)
        return QStringLiteral("Não foi possível escrever na pasta: %1").arg(systemError());
    bool written = true;
    while (written && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        // write() may take less than it was given: if it takes 40000 of 65536 bytes, the next pass
        // sends the remaining 25536.
        for (qsizetype done = 0; written && done < chunk.size();) {
            const ssize_t n = ::write(out.get(), chunk.constData() + done, chunk.size() - done);
            written = n > 0;
            done += n > 0 ? n : 0;
        }
    }
    // renameat replaces a link of that name itself; it never writes where the link points.
    if (!written || ::fsync(out.get()) != 0 ||
        ::renameat(dir.get(), part.constData(), dir.get(), name.constData()) != 0) {
        // Read before unlinkat, which may overwrite errno.
        const QString why = systemError();
        ::unlinkat(dir.get(), part.constData(), 0);
        return QStringLiteral("Não foi possível escrever na pasta: %1").arg(why);
    }
    return QString();
}
