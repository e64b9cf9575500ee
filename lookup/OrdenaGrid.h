#pragma once

#include <QString>

namespace pendrec::forms {
class DBGrid;
}

namespace pendrec::lookup {

// Reorders the query under `grid` by the field of the clicked column, rewriting the query's own
// WHERE and ORDER BY text: the condition is kept, any earlier ordering is replaced, and a
// second click on the same column turns its ascending order descending (a third, ascending
// again). A text the database refuses shows "Erro no filtro!", brings the old text back and
// ends the click silently. The query's parameter values stay in force.
void OrdenaGrid(pendrec::forms::DBGrid* grid, int column);

// The reordered text of `sql` for a click on `fieldName`. Only the outermost WHERE and
// ORDER BY count: keywords inside parentheses, quotes or comments, or inside longer names,
// are part of the text around them.
QString OrdenaGridTexto(const QString& sql, const QString& fieldName);

} // namespace pendrec::lookup
