/*
 * Moves a grid's current cell along its row for the Enter key and recognises the grids marked as
 * the component suite's.
 */
#include "framework/GridKeys.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QTableView>
#include <QVariant>

namespace pendrec::framework {

void moveToNextColumn(QAbstractItemView* grid) {
    QAbstractItemModel* model = grid->model();
    if (!model)
        return;
    const QModelIndex current = grid->currentIndex();
    const QModelIndex parent = current.parent();
    const int columns = model->columnCount(parent);
    const int rows = model->rowCount(parent);
    if (columns <= 0 || rows <= 0)
        return;
    const int row = current.isValid() ? current.row() : 0;
    // Without a current cell the search starts at -1, so the first step tries column 0.
    const int from = current.isValid() ? current.column() : -1;
    auto* table = qobject_cast<QTableView*>(grid);
    // With 4 columns, the current one 3 and column 0 hidden, the steps try 0 and settle on 1; the
    // last step returns to the starting column.
    for (int step = 1; step <= columns; ++step) {
        const int column = (from + step) % columns;
        if (table && table->isColumnHidden(column))
            continue;
        grid->setCurrentIndex(model->index(row, column, parent));
        return;
    }
}

bool isComponentSuiteGrid(const QWidget* widget) {
    return widget && widget->property("componentSuiteGrid").toBool();
}

} // namespace pendrec::framework
