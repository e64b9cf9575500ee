#pragma once

class QAbstractItemView;
class QWidget;

namespace pendrec::framework {

// Enter in a data grid: the current column moves one to the right, from the last visible
// column back to the first; the row stays.
void moveToNextColumn(QAbstractItemView* grid);

// The component suite's grid is an item view marked with the dynamic property
// "componentSuiteGrid" = true; the two window families treat Enter in it differently.
bool isComponentSuiteGrid(const QWidget* widget);

} // namespace pendrec::framework
