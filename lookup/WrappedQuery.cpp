#include "lookup/WrappedQuery.h"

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

int WrappedQuery::lastItemWith(const QStringList& items, const QString& marker) {
    for (int i = int(items.size()) - 1; i >= 0; --i)
        if (items.at(i).contains(marker, Qt::CaseSensitive))
            return i;
    return -1;
}

void WrappedQuery::setFilter(QStringList& items, const QString& filterItem) {
    int w = lastItemWith(items, kWhereMarker);
    const int o = lastItemWith(items, kOrderMarker);
    if (w < 0)
        w = o < 0 ? int(items.size()) : o;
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
    return s;
}

QString WrappedQuery::lowerAZ(const QString& text) {
    QString s = text;
    for (QChar& c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return s;
}

QString WrappedQuery::Predicado(const QString& operador, const QString& valor) {
    const QString v = valor.trimmed();
    const QString pct = QStringLiteral("%");
    if (operador == QStringLiteral("Contendo"))
        return QStringLiteral("LIKE ") + quoteText(pct + v + pct) + QLatin1Char(' ');
    if (operador == QStringLiteral("Iniciado"))
        return QStringLiteral("LIKE ") + quoteText(v + pct) + QLatin1Char(' ');
    if (operador == QStringLiteral("Finalizado"))
        return QStringLiteral("LIKE ") + quoteText(pct + v) + QLatin1Char(' ');
    return operador + QLatin1Char(' ') + quoteText(v) + QLatin1Char(' ');
}

QString WrappedQuery::filterItem(const QString& column, CaseMode mode, const QString& operador,
                                 const QString& valor) {
    QString expression = quoteName(column);
    QString value = valor;
    switch (mode) {
    case CaseMode::Upper:
        expression = QStringLiteral("Upper(") + expression + QLatin1Char(')');
        value = upperAZ(valor);
        break;
    case CaseMode::Lower:
        expression = QStringLiteral("Lower(") + expression + QLatin1Char(')');
        value = lowerAZ(valor);
        break;
    case CaseMode::AsTyped:
        break;
    }
    return QStringLiteral("WHERE ") + expression + QLatin1Char(' ') + Predicado(operador, value);
}
