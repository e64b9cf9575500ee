/*
 * Turns marked parts of an SQL text on or off by plain text search, without parsing the SQL.
 * AlternaSecoesSQL passes the query's text through AlternaSecoesTexto, which cuts out one section
 * at a time and uses SubstituiTodos on that slice to swap its markers and adjust its colons.
 */
#include "data/SqlSections.h"

#include "platform/db/Query.h"

namespace pendrec::data {

QString SubstituiTodos(const QString& text, const QString& search, const QString& replacement) {
    if (search.isEmpty())
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(search, from, Qt::CaseSensitive);
        if (at < 0) {
            result += QStringView(text).mid(from);
            return result;
        }
        result += QStringView(text).mid(from, at - from);
        result += replacement;
        // Continuing behind the match in the source lets ":" be replaced by "::" without looping
        // forever. Replacing "aa" by "b" in "aaa" gives "ba".
        from = at + search.size();
    }
}

QString AlternaSecoesTexto(const QString& text, const QStringList& names, bool activate) {
    QString t = text;
    for (const QString& name : names) {
        const QString onStart = QStringLiteral("/*") + name + QStringLiteral("(I)*/");
        const QString onEnd = QStringLiteral("/*") + name + QStringLiteral("(F)*/");
        const QString offStart = QStringLiteral("/*") + name + QStringLiteral("(R)");
        const QString offEnd = name + QStringLiteral("(R)*/");
        const QString& fromStart = activate ? offStart : onStart;
        const QString& fromEnd = activate ? offEnd : onEnd;
        const QString& toStart = activate ? onStart : offStart;
        const QString& toEnd = activate ? onEnd : offEnd;
        // Each pass turns a found pair into the other form, which the next search no longer
        // matches; the loop ends when no complete pair is left.
        for (;;) {
            const qsizetype p1 = t.indexOf(fromStart);
            const qsizetype p2 = t.indexOf(fromEnd);
            if (p1 < 0 || p2 < 0)
                break;
            // An end marker ahead of its start marker is not a section; switching it would
            // cut the text apart, so such a template is left as it stands.
            if (p2 < p1)
                break;
            const qsizetype sectionEnd = p2 + fromEnd.size();
            QString section = t.mid(p1, sectionEnd - p1);
            section = SubstituiTodos(section, fromStart, toStart);
            section = SubstituiTodos(section, fromEnd, toEnd);
            // Only the slice is changed, so parameters outside it keep their single colon.
            // Switching off makes ":p" into "::p" and an existing "::" into "::::"; halving
            // restores both.
            if (activate)
                section = SubstituiTodos(section, QStringLiteral("::"), QStringLiteral(":"));
            else
                section = SubstituiTodos(section, QStringLiteral(":"), QStringLiteral("::"));
            t = t.left(p1) + section + t.mid(sectionEnd);
        }
    }
    return t;
}

void AlternaSecoesSQL(db::Query& query, const QStringList& names, bool activate) {
    query.setSql(AlternaSecoesTexto(query.sqlText(), names, activate));
}

} // namespace pendrec::data
