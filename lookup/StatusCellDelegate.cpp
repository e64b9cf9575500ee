/*
 * Draws a grid cell in two steps: it fills the cell with the chosen background, then lets the
 * standard delegate draw the value over it in the chosen text colour. The row's state comes from
 * the callback at each paint, so a change shows at the next repaint.
 */
#include "lookup/StatusCellDelegate.h"

#include <QPainter>

namespace pendrec::lookup {

const QColor StatusCellDelegate::kSelectedBackground = QColor(10, 36, 106);

StatusCellDelegate::StatusCellDelegate(std::function<bool(int)> inactive, QObject* parent)
    : QStyledItemDelegate(parent), inactive_(std::move(inactive)) {}

// Selection wins over inactivity: a selected inactive row is white on blue, not red.
std::pair<QColor, QColor> StatusCellDelegate::colours(bool selected, bool inactive,
                                                      const QColor& gridBackground) {
    if (selected)
        return {Qt::white, kSelectedBackground};
    return {inactive ? QColor(Qt::red) : QColor(Qt::black), gridBackground};
}

void StatusCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem o(option);
    const bool selected = option.state & QStyle::State_Selected;
    // An empty callback means that no row is inactive.
    const auto [text, background] = colours(selected, inactive_ && inactive_(index.row()),
                                            option.palette.color(QPalette::Base));
    painter->fillRect(option.rect, background);
    // The grid draws the value as usual over the filled rectangle.
    o.state &= ~QStyle::State_Selected;
    // Both text roles get the colour, so it holds whichever one the style uses.
    o.palette.setColor(QPalette::Text, text);
    o.palette.setColor(QPalette::HighlightedText, text);
    o.backgroundBrush = Qt::NoBrush;
    QStyledItemDelegate::paint(painter, o, index);
}

} // namespace pendrec::lookup
