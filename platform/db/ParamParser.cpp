/*
 * Copies the text in one left-to-right pass, swapping each name for a number; every branch moves i
 * past what it consumed, so the loop always ends.
 */
#include "platform/db/ParamParser.h"

namespace pendrec::db {

ParsedSql ParamParser::parse(const QString& text) {
    ParsedSql out;
    out.sql.reserve(text.size());
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside the literal simply closes and reopens it.
            int j = i + 1;
            while (j < n && text.at(j) != c)
                ++j;
            // With no closing quote j is already n, so the rest of the text is copied as a
            // literal.
            j = qMin(j + 1, n);
            out.sql += QStringView(text).mid(i, j - i);
            i = j;
            continue;
        }
        if (c != QLatin1Char(':')) {
            out.sql += c;
            ++i;
            continue;
        }
        // Tested before the name scan, so "::x" yields ":x" and x is not taken as a name.
        if (i + 1 < n && text.at(i + 1) == QLatin1Char(':')) {
            out.sql += QLatin1Char(':');
            i += 2;
            continue;
        }
        int j = i + 1;
        while (j < n && isNameChar(text.at(j)))
            ++j;
        if (j == i + 1) {
            out.sql += c; // a lone colon (":=", ": ") is plain text
            ++i;
            continue;
        }
        const QString name = text.mid(i + 1, j - i - 1);
        int index = -1;
        // Repeats share the first one's number and spelling: ":a, :b, :A" gives "?1, ?2, ?1" with
        // names a and b.
        for (int k = 0; k < out.names.size(); ++k) {
            if (out.names.at(k).compare(name, Qt::CaseInsensitive) == 0) {
                index = k;
                break;
            }
        }
        if (index < 0) {
            out.names.append(name);
            index = int(out.names.size()) - 1;
        }
        out.sql += QLatin1Char('?');
        out.sql += QString::number(index + 1);
        i = j;
    }
    return out;
}

} // namespace pendrec::db
