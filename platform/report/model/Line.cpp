/*
 * Turns the frame's top or left edge into one line operation, in points.
 */
#include "platform/report/model/Line.h"

#include "platform/report/model/LayoutContext.h"

namespace pendrec::report {

Line::Line(const QString& name) : Component(name) {}

void Line::layout(LayoutContext& ctx, double bandLeft, double bandTop) {
    // addOp() writes to the current page, and there is none while measuring.
    if (ctx.measuring())
        return;
    PageOp op;
    op.type = PageOp::Line;
    op.pen = float(mmToPoints(penWidth_));
    op.color = color_.rgba();
    op.x = float(mmToPoints(bandLeft + left()));
    op.y = float(mmToPoints(bandTop + top()));
    // Only the extent along the line is set, so a horizontal line takes nothing from the frame's
    // height, nor a vertical one from its width.
    if (orientation_ == Orientation::Horizontal)
        op.w = float(mmToPoints(width()));
    else
        op.h = float(mmToPoints(height()));
    ctx.addOp(std::move(op));
}

} // namespace pendrec::report
