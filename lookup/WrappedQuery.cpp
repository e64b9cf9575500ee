/*
 * Builds and edits a search query as a list of text items. wrap lays down the frame with both
 * markers; setFilter and setOrder later find those markers again and rewrite just their own
 * section, so on a list made by wrap a new filter leaves the order alone and a new order leaves
 * the filter alone. filterItem makes the text that setFilter inserts, with names and values quoted
 * here because they become part of the SQL.
 */
#include "lookup/WrappedQuery.h"

namespace pendrec::lookup {

const QString WrappedQuery::kWhereMarker = QStringLiteral("/* Clausula WHERE */");
const QString WrappedQuery::kOrderMarker = QStringLiteral("/* Clausula ORDER BY */");

QStringList WrappedQuery::wrap(const QString& sql, const QString& orderField) {
    QStringList items{QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"), kWhereMarker,
                      kOrderMarker};
    const QString order = orderField.trimmed();
    if (!order.isEmpty())
        items.append(QStringLiteral("ORDER BY \"") + order + QLatin1Char('"'));
    return items;
}

// Searches backwards because the caller's SQL, which wrap puts at index 1, may hold the same
// marker text; the marker appended after it has to win.
int WrappedQuery::lastItemWith(const QStringList& items, const QString& marker) {
    for (int i = int(items.size()) - 1; i >= 0; --i)
        if (items.at(i).contains(marker, Qt::CaseSensitive))
            return i;
    return -1;
}

void WrappedQuery::setFilter(QStringList& items, const QString& filterItem) {
    int w = lastItemWith(items, kWhereMarker);
    const int o = lastItemWith(items, kOrderMarker);
    // Without a WHERE marker the filter goes right before the ORDER BY marker, or at the end when
    // that is missing too.
    if (w < 0)
        w = o < 0 ? int(items.size()) : o;
    // On a list fresh from wrap, w is 3 and o is 4, so just the old marker goes. On the next
    // search o is 5, and the marker and the previous filter go together.
    if (o - w > 0)
        items.remove(w, o - w);
    items.insert(w, kWhereMarker);
    items.insert(w + 1, filterItem);
}

void WrappedQuery::setOrder(QStringList& items, const QString& fieldName) {
    const int o = lastItemWith(items, kOrderMarker);
    if (o >= 0)
        items.erase(items.begin() + o, items.end());
    items.append(kOrderMarker);
    items.append(orderItem(fieldName));
}

QString WrappedQuery::orderItem(const QString& fieldName) {
    return QStringLiteral("ORDER BY ") + quoteName(fieldName);
}

QString WrappedQuery::quoteName(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString WrappedQuery::quoteText(const QString& text) {
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QString WrappedQuery::upperAZ(const QString& text) {
    QString s = text;
    for (QChar& c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    // The loop's distance of 32 holds for this range alone: 'a' is 97 and 'A' is 65.
    return s;
}

QString WrappedQuery::Predicado(const QString& operador, const QString& valor) {
    return predicate(operador, valor, QString());
}

QString WrappedQuery::predicate(const QString& operador, const QString& valor,
                                const QString& caseFunction) {
    const QString v = valor.trimmed();
    const QString pct = QStringLiteral("%");
    // Quotes first and wraps afterwards, so the function applies to the finished literal: with
    // Upper, Contendo and d'or the result is Upper('%d''or%').
    const auto literal = [&](const QString& text) {
        return caseFunction.isEmpty()
                   ? quoteText(text)
                   : caseFunction + QLatin1Char('(') + quoteText(text) + QLatin1Char(')');
    };
    if (operador == QStringLiteral("Contendo"))
        return QStringLiteral("LIKE ") + literal(pct + v + pct) + QLatin1Char(' ');
    if (operador == QStringLiteral("Iniciado"))
        return QStringLiteral("LIKE ") + literal(v + pct) + QLatin1Char(' ');
    if (operador == QStringLiteral("Finalizado"))
        return QStringLiteral("LIKE ") + literal(pct + v) + QLatin1Char(' ');
    // Any other caption is itself the SQL operator: "=" with 10 gives = '10' and a blank.
    return operador + QLatin1Char(' ') + literal(v) + QLatin1Char(' ');
}

QString WrappedQuery::filterItem(const QString& column, CaseMode mode, const QString& operador,
                                 const QString& valor) {
    // The typed value goes through the same function as the column, in the database: each
    // database (and each collation) folds letters its own way, accented ones included, and
    // only its own folding makes "dólar", "DÓLAR" and "Dólar" find the same rows.
    QString function;
    switch (mode) {
    case CaseMode::Upper:
        function = QStringLiteral("Upper");
        break;
    case CaseMode::Lower:
        function = QStringLiteral("Lower");
        break;
    // Leaves function empty, which keeps both the column and the literal bare.
    case CaseMode::AsTyped:
        break;
    }
    const QString name = quoteName(column);
    const QString expression =
        function.isEmpty() ? name : function + QLatin1Char('(') + name + QLatin1Char(')');
    // Column NOME with Upper, Iniciado and ana gives WHERE Upper("NOME") LIKE Upper('ana%') and a
    // blank.
    return QStringLiteral("WHERE ") + expression + QLatin1Char(' ') +
           predicate(operador, valor, function);
}

} // namespace pendrec::lookup
