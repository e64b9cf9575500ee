#pragma once

#include <QString>
#include <QStringList>

namespace pendrec::db {
class Query;
}

namespace pendrec::data {

// Switchable sections of a query template.
//
// A section NAME is on while written "/*NAME(I)*/ ... /*NAME(F)*/" (live SQL) and off while
// written "/*NAME(R) ... NAME(R)*/" (one comment, every ':' doubled so that parameter references
// inside it no longer count). Switching is lossless: off then on restores the text exactly.

// Switches every section of each name on (activate) or off; sections already in the asked form
// and names that do not occur are left alone. The query's text is read and written once.
void AlternaSecoesSQL(db::Query& query, const QStringList& names, bool activate);

// The same switch on a text (what AlternaSecoesSQL applies to the query's text).
QString AlternaSecoesTexto(const QString& text, const QStringList& names, bool activate);

// Every occurrence of search replaced, left to right, case-sensitive, without overlaps;
// replaced text is not scanned again. An empty search returns the text unchanged.
QString SubstituiTodos(const QString& text, const QString& search, const QString& replacement);

} // namespace pendrec::data
