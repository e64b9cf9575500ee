/*
 * Works out a picture's rectangle in millimetres, then converts it to points for a single page
 * operation.
 */
#include "platform/report/model/Image.h"

#include "platform/report/model/LayoutContext.h"

namespace pendrec::report {

Image::Image(const QString& name) : Component(name) {}

void Image::layout(LayoutContext& ctx, double bandLeft, double bandTop) {
    if (ctx.measuring() || picture_.isNull())
        return;
    double x = bandLeft + left(), y = bandTop + top();
    double w = width(), h = height();
    if (!stretch_) {
        // At its own size (by the picture's resolution, 96 dpi when it has none).
        const double dpmX = picture_.dotsPerMeterX() > 0 ? picture_.dotsPerMeterX() : 3780;
        const double dpmY = picture_.dotsPerMeterY() > 0 ? picture_.dotsPerMeterY() : 3780;
        // 300 pixels at 3780 dots per metre give about 79.4 mm, whatever the size of the frame.
        w = picture_.width() * 1000.0 / dpmX;
        h = picture_.height() * 1000.0 / dpmY;
    } else if (keepAspect_ && picture_.width() > 0 && picture_.height() > 0) {
        // The side that would overhang is reduced: a 400 x 200 picture has ratio 2, so in a frame
        // of 100 x 100 mm the height becomes 50.
        const double ratio = double(picture_.width()) / picture_.height();
        if (w / h > ratio)
            w = h * ratio;
        else
            h = w / ratio;
    }
    // A picture larger than the frame gets a negative shift and overhangs equally on both sides.
    if (center_) {
        x += (width() - w) / 2;
        y += (height() - h) / 2;
    }
    PageOp op;
    op.type = PageOp::Image;
    op.x = float(mmToPoints(x));
    op.y = float(mmToPoints(y));
    op.w = float(mmToPoints(w));
    op.h = float(mmToPoints(h));
    // The operation carries only an index into the run's image list.
    op.image = ctx.imageId(picture_);
    ctx.addOp(std::move(op));
}

} // namespace pendrec::report
