#pragma once

#include <QString>
#include <QStringList>

namespace pendrec::db {

// A statement text with its ":name" references resolved: every reference becomes "?N", N being
// the 1-based position of the name in `names`, and every "::" becomes a single ':'.
struct ParsedSql {
    QString sql;
    QStringList names; // distinct (case-insensitive), in order of first occurrence
};

// Splits a statement into its parameter references. A name is made of letters, digits and
// underscores (":1" is a name too). Text inside '...' or "..." is copied untouched; comments are
// scanned like any other text, so a reference inside a comment still counts — switched-off
// sections hide theirs by doubling the colon.
class ParamParser {
public:
    static ParsedSql parse(const QString& text);
    static bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
};

} // namespace pendrec::db
