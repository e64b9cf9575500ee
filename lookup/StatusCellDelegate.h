#pragma once

#include <QStyledItemDelegate>
#include <functional>

namespace pendrec::lookup {

// Cell drawing of the multi-select grid: the selected row in white on dark blue, inactive rows
// in red text, the rest in black on the grid's background.
class StatusCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static const QColor kSelectedBackground;

    // `inactive(row)` says whether a row is drawn in red.
    StatusCellDelegate(std::function<bool(int)> inactive, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The text and background colours of a cell.
    static std::pair<QColor, QColor> colours(bool selected, bool inactive,
                                             const QColor& gridBackground);

private:
    std::function<bool(int)> inactive_;
};

} // namespace pendrec::lookup
