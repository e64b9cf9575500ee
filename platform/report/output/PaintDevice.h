#pragma once

// Internal to platform/report: not part of the module's interface, may change without notice.

#include "platform/report/layout/PageSink.h"

#include <QPainter>

class QPagedPaintDevice;

namespace pendrec::report {

// Draws pages on a paged device (PDF writer, printer) whose page size and margins are already
// set, full page, at its resolution. Pages outside [fromPage, toPage] are skipped (0 = no bound).
class PaintDevice : public PageSink {
public:
    explicit PaintDevice(QPagedPaintDevice* device, int fromPage = 0, int toPage = 0);
    ~PaintDevice() override;

    void begin(); // throws ReportError when the device cannot be opened
    void pageDone(const Page& page, LayoutContext& ctx) override;
    // False when the device could not finish the pages (QPainter::end()).
    bool end();
    int pagesPainted() const { return painted_; }

private:
    QPagedPaintDevice* device_;
    QPainter painter_;
    int from_, to_;
    int painted_ = 0;
};

} // namespace pendrec::report
