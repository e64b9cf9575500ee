#pragma once

#include <QRgb>
#include <QString>
#include <QStringList>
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

// An area of a page that stands for a group, its header line or its totals: the viewer opens
// the group's own rows from it, a PDF links it to where the group's detail starts.
struct PageLink {
    float x = 0, y = 0, w = 0, h = 0; // points from the page's top-left corner
    std::int32_t level = 0;           // the group's level, 0 = outermost
    std::int64_t group = 0;           // ordinal of the group occurrence in the run, from 1
    QStringList keys; // the values (as text) of the break fields of levels 0 to `level`
    QString caption;  // the group's outline title
};

// Where a group occurrence starts on a page: the target of the links to it.
struct PageAnchor {
    float y = 0; // points from the page's top
    std::int64_t group = 0;
};

// A produced page: its number, its drawing, and the groups it links or starts (see
// ReportRun::setGroupLinks).
struct Page {
    int number = 0;
    std::vector<PageOp> ops;
    std::vector<PageLink> links;
    std::vector<PageAnchor> anchors;
};

} // namespace pendrec::report
