#pragma once

#include <QRgb>
#include <QString>
#include <cstdint>
#include <vector>

namespace pendrec::report {

// One drawing instruction of a page, in points from the page's top-left corner.
struct PageOp {
    enum Type : std::uint8_t { Text, PageText, Line, Rect, Image };
    enum Align : std::uint8_t { AlignLeft, AlignCenter, AlignRight };

    Type type = Text;
    std::uint8_t align = AlignLeft;
    std::uint8_t pageTextType = 0;    // SystemVariable::Type of a PageText
    std::uint16_t font = 0;           // FontCache id
    float x = 0, y = 0, w = 0, h = 0; // Line: from (x, y) to (x + w, y + h)
    float pen = 0;                    // line / outline width in points; 0 = none
    QRgb color = 0xff000000;          // text, line and outline colour
    QRgb fill = 0;                    // Rect fill; alpha 0 = none
    std::int32_t image = -1;          // index into the run's image table
    QString text;                     // Text; PageText: its display format
};

// A produced page: its number and its drawing.
struct Page {
    int number = 0;
    std::vector<PageOp> ops;
};

} // namespace pendrec::report
