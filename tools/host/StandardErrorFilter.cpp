/*
 * Routes file descriptor 2 through a pipe and drops the library's lines on the way. The
 * constructor swaps the pipe in and starts the thread running forward(), which reads until the
 * pipe has no writer left. finish() restores the descriptor, which closes this program's writing
 * end, then joins the thread. If the setup fails, real_ stays -1, the descriptor is untouched and
 * finish() returns at once.
 */
#include "tools/host/StandardErrorFilter.h"

#include <QByteArray>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

void writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        // write() may take only part of the data; the loop goes on with the remainder.
        data += n;
        size -= n;
    }
}

// libxlsxwriter's own lines ("[ERROR][file.c:123]: ...", "[ERROR] workbook_close(): ...").
bool libraryDiagnostic(const QByteArray& line) {
    return line.startsWith("[ERROR]") || line.startsWith("[WARNING]");
}

} // namespace

StandardErrorFilter::StandardErrorFilter() {
    int pipe[2];
    real_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (real_ < 0 || ::pipe2(pipe, O_CLOEXEC) != 0) {
        if (real_ >= 0)
            ::close(real_);
        real_ = -1;
        return;
    }
    std::fflush(stderr);
    ::dup2(pipe[1], STDERR_FILENO);
    ::close(pipe[1]);
    reader_ = std::thread([this, from = pipe[0]] { forward(from); });
}

StandardErrorFilter::~StandardErrorFilter() {
    finish();
}

void StandardErrorFilter::forward(int from) {
    QByteArray pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(buffer, n);
        qsizetype end;
        // A read can end mid-line: of "abc\n[ERR" the first line goes out and "[ERR" waits for the
        // rest, so the prefix is tested on a whole line.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end + 1);
            pending.remove(0, end + 1);
            if (!libraryDiagnostic(line))
                writeAll(real_, line.constData(), line.size());
        }
    }
    if (!pending.isEmpty() && !libraryDiagnostic(pending))
        writeAll(real_, pending.constData(), pending.size());
    ::close(from);
}

void StandardErrorFilter::finish() {
    if (real_ < 0)
        return;
    std::call_once(finished_, [this] {
        // Flushed while descriptor 2 is still the pipe, so buffered library lines are filtered
        // too.
        std::fflush(stderr);
        // The pipe's last writer closes: the reader sees its end once it has forwarded all.
        ::dup2(real_, STDERR_FILENO);
        if (reader_.joinable())
            reader_.join();
    });
}
