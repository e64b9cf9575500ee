/*
 * Puts a message on standard error as one prefixed line; write() passes it through escaped()
 * first, so that a line end inside the message cannot split it.
 */
#include "server/log/ServerLog.h"

#include <cstdio>

namespace ServerLog {

QString escaped(const QString& line) {
    QString out;
    out.reserve(line.size());
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        // The backslash is doubled as well, or a typed backslash and n would look the same as an
        // escaped newline.
        if (u == '\\')
            out += QStringLiteral("\\\\");
        else if (u == '\n')
            out += QStringLiteral("\\n");
        else if (u == '\r')
            out += QStringLiteral("\\r");
        else if (u == '\t')
            out += QStringLiteral("\\t");
        else if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

void write(const QString& line) {
    const QByteArray text = ("pendrec-server: " + escaped(line) + '\n').toLocal8Bit();
    // One write per line, so that lines of threads never interleave.
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

} // namespace ServerLog
