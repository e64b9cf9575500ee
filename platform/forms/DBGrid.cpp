/*
 * Ties a table view to a query through a QueryModel and keeps both on the same row. A user's move
 * goes from the selection model to the query; setCurrentRow() sets both, and a model reset selects
 * the first row. Grid rows count from 0 and query records from 1.
 */
#include "platform/forms/DBGrid.h"

#include "platform/db/Query.h"
#include "platform/forms/Guard.h"
#include "platform/forms/QueryModel.h"

#include <QHeaderView>

namespace pendrec::forms {

DBGrid::DBGrid(QWidget* parent) : QTableView(parent), model_(new QueryModel(this)) {
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setFixedWidth(12);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    horizontalHeader()->setFont(bold);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { emit titleClicked(column, fieldNameOf(column)); });
    // Must follow setModel(), which replaces the selection model. Row 4 matches recNo 5, so a
    // query already there is not moved again.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guarded([this](const QModelIndex& current) {
                db::Query* q = query();
                if (current.isValid() && q && q->active() && q->recNo() - 1 != current.row())
                    q->moveTo(current.row());
            }));
    // Connected after setModel(), so the view's own reset runs first and does not clear the row
    // chosen here.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { modelReset(); });
}

DBGrid::~DBGrid() = default;

void DBGrid::setQuery(db::Query* query) {
    model_->setQuery(query);
}

db::Query* DBGrid::query() const {
    return model_->query();
}

void DBGrid::modelReset() {
    // The first screen's rows, before the view lays itself out: keys may come first.
    if (model_->canFetchMore({}))
        model_->fetchMore({});
    if (model_->rowCount() > 0)
        setCurrentRow(0);
}

void DBGrid::setCurrentRow(int row) {
    db::Query* q = query();
    if (!q || !q->active())
        return;
    // The row may exist in the query without being in the model yet. Moving the query there and
    // syncing the model can bring it in; the next test rejects it if not.
    if (row >= model_->rowCount()) {
        q->moveTo(row);
        model_->sync();
    }
    if (row < 0 || row >= model_->rowCount())
        return;
    // The current cell goes in the first visible column.
    int column = 0;
    while (column < model_->columnCount() && isColumnHidden(column))
        ++column;
    selectionModel()->setCurrentIndex(model_->index(row, column),
                                      QItemSelectionModel::ClearAndSelect |
                                          QItemSelectionModel::Rows);
    // If the row was already current in the grid, no change signal came and the query may still
    // stand on another record.
    if (q->recNo() - 1 != row)
        q->moveTo(row);
}

int DBGrid::currentRow() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

QString DBGrid::fieldNameOf(int column) const {
    db::Query* q = query();
    // An unbound column gives a negative field, hence an empty name.
    const int field = model_->fieldOfColumn(column);
    if (!q || !q->active() || field < 0 || field >= q->fieldCount())
        return QString();
    return q->field(field).fieldName();
}

} // namespace pendrec::forms
