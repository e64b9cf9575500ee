/*
 * Turns a shape into one rectangle op, converting its place in the band from millimetres to page
 * points; a measuring pass emits nothing.
 */
#include "platform/report/model/Shape.h"

#include "platform/report/model/LayoutContext.h"

namespace pendrec::report {

Shape::Shape(const QString& name) : Component(name) {}

void Shape::layout(LayoutContext& ctx, double bandLeft, double bandTop) {
    if (ctx.measuring())
        return;
    PageOp op;
    op.type = PageOp::Rect;
    op.x = float(mmToPoints(bandLeft + left()));
    op.y = float(mmToPoints(bandTop + top()));
    op.w = float(mmToPoints(width()));
    op.h = float(mmToPoints(height()));
    op.fill = fill_.rgba();
    // Pen 0 drops the outline; the fill is still sent.
    op.pen = outline_ ? 0.5f : 0.0f;
    op.color = outlineColor_.rgba();
    ctx.addOp(std::move(op));
}

} // namespace pendrec::report
