#pragma once

#include "platform/report/model/FontCache.h"
#include "platform/report/model/Page.h"
#include "platform/report/model/TextShaper.h"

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
    // Where a text starts in its frame (by alignment) and how many of its characters print:
    // text wider than its frame starts at the left and is cut at the right edge.
    static int placeText(const FontCache::Font& font, QStringView text, const PageOp& op,
                         double* x);
    // The same for a shaped text (TextShaper): where it starts and how many of its glyphs print.
    static int placeShaped(const ShapedText& shaped, const PageOp& op, double* x);
    // The text of a PageText operation.
    static QString pageText(const PageOp& op, int pageNumber, int pageCount);
};

} // namespace pendrec::report
