/*
 * Turns a click on a grid column into a new ordering of the grid's query by rewriting its SQL
 * text. The text is split into tokens to find the outermost WHERE and ORDER BY, rebuilt as head,
 * condition and a fresh ordering, and reopened with the earlier parameter values. The current
 * direction is kept nowhere but in the text itself, as a comment behind the column name. When the
 * reopening throws, the old text is put back and opened again before the click is abandoned.
 */
#include "lookup/OrdenaGrid.h"

#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/forms/Abort.h"
#include "platform/forms/CursorGuard.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/Dialogs.h"

#include <vector>

namespace pendrec::lookup {

namespace {

// This string is both written and searched for: an ordering counts as ascending only with this
// exact ending, so one written by hand without the comment is first replaced by an ascending one.
const QString kAsc = QStringLiteral(" ASC /* ORDER ASC */");
const QString kDesc = QStringLiteral(" DESC /* ORDER DESC */");

// Start positions of the outermost WHERE and ORDER BY keywords (-1 when absent), and where
// the ORDER BY's column list begins.
struct Split {
    int where = -1;
    int orderBy = -1;
    int orderList = -1;
};

Split outermost(const QString& sql) {
    const std::vector<db::Token> tokens = db::SqlTokenizer::tokenize(sql);
    Split s;
    int depth = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const db::Token& t = tokens[i];
        const QStringView text = QStringView(sql).mid(t.pos, t.len);
        if (t.kind == db::TokenKind::Symbol) {
            if (text == u"(")
                ++depth;
            else if (text == u")" && depth > 0)
                --depth;
            continue;
        }
        if (depth != 0 || t.kind != db::TokenKind::Name)
            continue;
        // Only the first WHERE ahead of the ORDER BY counts; a later one at the same depth, as
        // after a UNION, stays inside the condition text.
        if (s.where < 0 && s.orderBy < 0 && text.compare(u"where", Qt::CaseInsensitive) == 0) {
            s.where = t.pos;
        } else if (s.orderBy < 0 && text.compare(u"order", Qt::CaseInsensitive) == 0) {
            // Blanks and comments may stand between ORDER and BY; without a BY the word is left as
            // part of the text.
            size_t j = i + 1;
            while (j < tokens.size() && !db::SqlTokenizer::isSignificant(tokens[j]))
                ++j;
            if (j < tokens.size() && tokens[j].kind == db::TokenKind::Name &&
                QStringView(sql)
                        .mid(tokens[j].pos, tokens[j].len)
                        .compare(u"by", Qt::CaseInsensitive) == 0) {
                s.orderBy = t.pos;
                s.orderList = tokens[j].pos + tokens[j].len;
            }
        }
    }
    return s;
}

QString quoted(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

QString OrdenaGridTexto(const QString& sql, const QString& fieldName) {
    const Split s = outermost(sql);
    const int headEnd = s.where >= 0 ? s.where : s.orderBy >= 0 ? s.orderBy : int(sql.size());
    QString text = sql.left(headEnd);
    // Blanks only: a line break may be what ends a line comment of the head.
    while (text.endsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char('\t')))
        text.chop(1);
    if (s.where >= 0) {
        // 5 is the length of "where". Without an ORDER BY the condition runs to the end of the
        // text.
        const int from = s.where + 5;
        const int to = s.orderBy >= 0 ? s.orderBy : int(sql.size());
        const QString condition = sql.mid(from, to - from).trimmed();
        if (!condition.isEmpty())
            text += QStringLiteral(" where ") + condition;
        // A line comment closing the condition would swallow the ordering.
        if (condition.contains(QStringLiteral("--")))
            text += QLatin1Char('\n');
    }
    const QString name = quoted(fieldName);
    // For the field A, a text holding order by "A" with the ascending ending gives DESC; one
    // ending in DESC, or ordered by "B", gives ASC.
    const bool ascending = sql.contains(QStringLiteral(" order by ") + name + kAsc);
    // Also when the text already orders by exactly this column: a click always orders.
    text += QStringLiteral(" order by ") + name + (ascending ? kDesc : kAsc);
    return text;
}

void OrdenaGrid(forms::DBGrid* grid, int column) {
    forms::CursorGuard hourglass;
    db::Query* query = grid ? grid->query() : nullptr;
    if (!query)
        return;
    const QStringList oldSql = query->sql();
    QString oldText;
    // The line break after each item keeps a line comment in one from swallowing the next.
    for (const QString& item : oldSql)
        oldText += item + QLatin1Char('\n');
    const db::Params kept = query->params();

    // Values go back by name after each change of text; a name the query no longer has is skipped.
    const auto restoreParams = [&] {
        for (const db::Param& p : kept)
            if (db::Param* now = query->params().find(p.name()))
                now->setValue(p.value());
    };
    query->setSql(QStringList{OrdenaGridTexto(oldText, grid->fieldNameOf(column))});
    restoreParams();
    try {
        query->close();
        query->open();
    } catch (const std::exception&) {
        forms::messageDlg(QStringLiteral("Erro no filtro!"), forms::MsgDlgType::Error, forms::mbOK);
        query->setSql(oldSql);
        restoreParams();
        query->close();
        query->open();
        forms::abortSilently();
    }
}

} // namespace pendrec::lookup
