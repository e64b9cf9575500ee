/*
 * Draws a check box as one rectangle, followed by two lines when it is checked; a measuring pass
 * adds nothing.
 */
#include "platform/report/model/CheckMark.h"

#include "platform/report/model/LayoutContext.h"

#include <algorithm>

namespace pendrec::report {

CheckMark::CheckMark(const QString& name) : Component(name) {
    setGeometry(0, 0, 3.2, 3.2);
}

void CheckMark::layout(LayoutContext& ctx, double bandLeft, double bandTop) {
    if (ctx.measuring())
        return;
    // A square frame the size of the smaller side, with a tick drawn as two strokes.
    const double side = mmToPoints(std::min(width(), height()));
    const double x = mmToPoints(bandLeft + left());
    const double y = mmToPoints(bandTop + top());
    PageOp box;
    box.type = PageOp::Rect;
    box.x = float(x);
    box.y = float(y);
    box.w = box.h = float(side);
    // The frame's pen grows with the box but stays at least 0.5, which applies to sides under 7
    // points.
    box.pen = float(std::max(0.5, side / 14));
    box.color = color_.rgba();
    ctx.addOp(std::move(box));
    if (!checked_)
        return;
    const float pen = float(std::max(0.8, side / 8));
    PageOp a;
    a.type = PageOp::Line;
    a.pen = pen;
    a.color = color_.rgba();
    // The second stroke starts where the first ends. For a side of 10, the tick runs from (2, 5)
    // down to (4, 7.5), then up to (8, 2); the negative height makes it rise.
    a.x = float(x + side * 0.2);
    a.y = float(y + side * 0.5);
    a.w = float(side * 0.2);
    a.h = float(side * 0.25);
    PageOp b = a;
    b.x = a.x + a.w;
    b.y = a.y + a.h;
    b.w = float(side * 0.4);
    b.h = float(-side * 0.55);
    ctx.addOp(std::move(a));
    ctx.addOp(std::move(b));
}

} // namespace pendrec::report
