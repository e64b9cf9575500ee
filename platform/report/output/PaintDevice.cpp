/*
 * Paints the pages of a chosen range onto a paged device, scaling from points to its resolution;
 * begin() has to succeed before the first pageDone(), and end() tells whether the output was
 * finished.
 */
#include "platform/report/output/PaintDevice.h"

#include "platform/report/model/LayoutContext.h"
#include "platform/report/output/PagePainter.h"
#include "platform/report/pipeline/ReportError.h"

#include <QPagedPaintDevice>

namespace pendrec::report {

PaintDevice::PaintDevice(QPagedPaintDevice* device, int fromPage, int toPage)
    : device_(device), from_(fromPage), to_(toPage) {}

PaintDevice::~PaintDevice() {
    if (painter_.isActive())
        painter_.end();
}

void PaintDevice::begin() {
    if (!painter_.begin(device_))
        throw ReportError("Cannot open the output device");
}

void PaintDevice::pageDone(const Page& page, LayoutContext& ctx) {
    if ((from_ > 0 && page.number < from_) || (to_ > 0 && page.number > to_))
        return;
    // Counts painted pages, not page numbers: a range starting at 3 must not begin with a blank
    // sheet.
    if (painted_ > 0)
        device_->newPage();
    ++painted_;
    painter_.save();
    const double dpi = device_->logicalDpiX();
    painter_.scale(dpi / 72.0, device_->logicalDpiY() / 72.0);
    PagePainter::paint(painter_, page, ctx.images(), ctx.pageCount());
    painter_.restore();
}

bool PaintDevice::end() {
    return !painter_.isActive() || painter_.end();
}

} // namespace pendrec::report
