#pragma once

#include <QString>
#include <QStringList>

namespace pendrec::lookup {

// The text items of a search dialog's query: the caller's SQL wrapped in an outer select,
// followed by the WHERE and ORDER BY marker items; a search puts one filter item after the
// first marker, a title click one order item after the second. A marker is recognised by a
// plain, case-sensitive substring search inside each item; the last item holding it counts.
class WrappedQuery {
public:
    static const QString kWhereMarker;
    static const QString kOrderMarker;

    // "SELECT * FROM (", sql, ")", the markers and, when orderField is not blank, its order item.
    static QStringList wrap(const QString& sql, const QString& orderField = QString());

    // 0-based index of the last item containing `marker`; -1 when none does.
    static int lastItemWith(const QStringList& items, const QString& marker);

    // Replaces the filter item between the markers by `filterItem`.
    static void setFilter(QStringList& items, const QString& filterItem);
    // Replaces the last ORDER BY marker and everything after it by the marker and the order
    // item of `fieldName`.
    static void setOrder(QStringList& items, const QString& fieldName);

    static QString orderItem(const QString& fieldName);
    // A name in double quotes, inner double quotes doubled.
    static QString quoteName(const QString& name);
    // A text in single quotes, inner single quotes doubled.
    static QString quoteText(const QString& text);

    // Letters a to z upper-cased; accented and other characters stay as they are.
    static QString upperAZ(const QString& text);

    // The predicate of a filter item for a comparison caption ("Contendo", "Iniciado",
    // "Finalizado", "=", "<", ...) and a search value; the value is trimmed of blanks and
    // enters as a quoted text, its % and _ keeping their LIKE meaning. Ends with one blank.
    static QString Predicado(const QString& operador, const QString& valor);

    enum class CaseMode { Upper, Lower, AsTyped };
    // "WHERE " + column expression + " " + predicate. With Upper or Lower, the column and the
    // value's literal both go through the database's Upper or Lower; AsTyped compares as typed.
    static QString filterItem(const QString& column, CaseMode mode, const QString& operador,
                              const QString& valor);

private:
    // Predicado, with the literal inside `caseFunction` when that is not empty.
    static QString predicate(const QString& operador, const QString& valor,
                             const QString& caseFunction);
};

} // namespace pendrec::lookup
