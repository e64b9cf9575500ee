#pragma once

#include "platform/report/Page.h"

#include <QImage>
#include <vector>

class QPainter;

namespace pendrec::report {

// Draws a produced page on any painter whose coordinates are points (1/72 inch). Text is drawn
// as pre-positioned glyph runs, one per font and colour, which keeps PDF and printer output fast.
class PagePainter {
public:
    static void paint(QPainter& painter, const Page& page, const std::vector<QImage>& images,
                      int pageCount);
    // The text of a PageText operation.
    static QString pageText(const PageOp& op, int pageNumber, int pageCount);
};

} // namespace pendrec::report
