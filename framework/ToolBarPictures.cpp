/*
 * Supplies the icon for a tool bar button from the desktop icon theme, with a picture painted in
 * code as the fallback. One enumerator selects both the theme name and the painting branch, so a
 * new one needs a case in both switches. The pictures use fixed coordinates on a 32 by 32 canvas
 * and do not scale with its size.
 */
#include "framework/ToolBarPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace pendrec::framework {

namespace {

const QColor kInk(60, 60, 60);

// A sheet of paper with a folded corner and a few lines of text.
void paper(QPainter& p, const QRectF& r) {
    // The outline leaves out the top right corner and cuts across it, 5 units in from each side.
    QPainterPath sheet;
    sheet.moveTo(r.topLeft());
    sheet.lineTo(r.right() - 5, r.top());
    sheet.lineTo(r.right(), r.top() + 5);
    sheet.lineTo(r.bottomRight());
    sheet.lineTo(r.bottomLeft());
    sheet.closeSubpath();
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.setPen(QPen(QColor(120, 140, 170), 1));
    // Starts below the cut corner and stops more than 3 units above the lower edge. The preview
    // sheet, from 2.5 to 26.5, gets lines at 10.5, 14.5, 18.5 and 22.5.
    for (double y = r.top() + 8; y < r.bottom() - 3; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

QPixmap drawn(ToolBarPicture picture) {
    QPixmap pm(32, 32);
    // A new pixmap has undefined contents, so it must be cleared before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (picture) {
    case ToolBarPicture::Preview: // a page under a magnifying glass
        paper(p, QRectF(4.5, 2.5, 18, 24));
        // The handle goes first so that the lens covers its rounded inner end; the lens is
        // translucent and lets the page show through.
        p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(23, 23), QPointF(29, 29));
        p.setPen(QPen(kInk, 2));
        p.setBrush(QColor(200, 225, 245, 200));
        p.drawEllipse(QPointF(18, 18), 7, 7);
        break;
    case ToolBarPicture::Print: // paper going through a printer
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9.5, 3.5, 13, 10));
        p.setBrush(QColor(150, 150, 160));
        // Painting order gives the depth: the body hides the foot of the sheet behind it, and the
        // outgoing sheet then covers the body.
        p.drawRoundedRect(QRectF(3.5, 12.5, 25, 11), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9.5, 19.5, 13, 9));
        p.setPen(QPen(QColor(120, 120, 120), 1));
        p.drawLine(QPointF(12, 23), QPointF(20, 23));
        p.drawLine(QPointF(12, 26), QPointF(20, 26));
        break;
    case ToolBarPicture::Export: { // a sheet with a grid and an arrow leaving it
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 5.5, 18, 22));
        p.setPen(QPen(QColor(60, 140, 70), 1));
        // Gives rows at 10.5, 15, 19.5 and 24; the next, 28.5, would fall below the sheet.
        for (double y = 10.5; y < 27; y += 4.5)
            p.drawLine(QPointF(3.5, y), QPointF(21.5, y));
        p.drawLine(QPointF(10, 5.5), QPointF(10, 27.5));
        p.setPen(QPen(QColor(30, 110, 200), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(15, 16), QPointF(28, 16));
        p.drawPolyline(QPolygonF({QPointF(24, 12), QPointF(28, 16), QPointF(24, 20)}));
        break;
    }
    case ToolBarPicture::Send: // an envelope
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(250, 240, 200));
        p.drawRect(QRectF(3.5, 8.5, 25, 16));
        p.drawPolyline(QPolygonF({QPointF(3.5, 8.5), QPointF(16, 18), QPointF(28.5, 8.5)}));
        break;
    case ToolBarPicture::Exit: { // an open door with an arrow going out
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(190, 140, 90));
        p.drawRect(QRectF(4.5, 3.5, 14, 25));
        p.setBrush(kInk);
        p.drawEllipse(QPointF(15.5, 16), 1.2, 1.2);
        p.setPen(QPen(QColor(200, 40, 40), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(18, 16), QPointF(29, 16));
        p.drawPolyline(QPolygonF({QPointF(25, 12), QPointF(29, 16), QPointF(25, 20)}));
        break;
    }
    }
    return pm;
}

const char* themeName(ToolBarPicture picture) {
    switch (picture) {
    case ToolBarPicture::Preview:
        return "document-print-preview";
    case ToolBarPicture::Print:
        return "document-print";
    case ToolBarPicture::Export:
        return "document-export";
    case ToolBarPicture::Send:
        return "mail-send";
    case ToolBarPicture::Exit:
        return "application-exit";
    }
    return "";
}

} // namespace

QIcon toolBarPicture(ToolBarPicture picture) {
    // The fallback is an argument, so it is painted on each call, even when the theme has the
    // icon.
    return QIcon::fromTheme(QLatin1String(themeName(picture)), QIcon(drawn(picture)));
}

} // namespace pendrec::framework
