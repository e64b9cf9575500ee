#include "errors/ErroArte.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace pendrec::errors {

namespace {

const QColor kNavy(0, 0, 128);
const QColor kNavyLight(48, 72, 160);

} // namespace

QPixmap arteFundoErro(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    // Left panel: a navy gradient with three soft rings, behind nothing but itself.
    const int panel = 150;
    QLinearGradient side(0, 0, panel, height);
    side.setColorAt(0, kNavyLight);
    side.setColorAt(1, kNavy);
    p.fillRect(QRect(0, 0, panel, height), side);
    p.setPen(QPen(QColor(255, 255, 255, 40), 10));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        const int r = 40 + 28 * i;
        p.drawEllipse(QPoint(panel / 2 - 10, height - 40), r, r);
    }
    // A small mark of the library: three bars like report lines.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(28, 30 + 14 * i, 70 - 18 * i, 7), 3, 3);

    // Rule between the message and the button, and the frame of a window without a border.
    p.setPen(QPen(QColor(200, 205, 225), 1));
    p.drawLine(panel + 9, height - 45, width - 15, height - 45);
    p.setPen(QPen(kNavy, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, width - 2, height - 2));
    return pixmap;
}

QPixmap simboloErro(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal d = qMin(width, height) - 6;
    const QRectF disc((width - d) / 2, (height - d) / 2, d, d);
    QRadialGradient fill(disc.center() - QPointF(d / 5, d / 5), d * 0.7);
    fill.setColorAt(0, QColor(240, 90, 80));
    fill.setColorAt(1, QColor(170, 20, 20));
    p.setPen(QPen(QColor(120, 10, 10), 1.5));
    p.setBrush(fill);
    p.drawEllipse(disc);
    p.setPen(QPen(Qt::white, d / 8, Qt::SolidLine, Qt::RoundCap));
    const qreal m = d * 0.3;
    p.drawLine(disc.topLeft() + QPointF(m, m), disc.bottomRight() - QPointF(m, m));
    p.drawLine(disc.topRight() + QPointF(-m, m), disc.bottomLeft() + QPointF(m, -m));
    return pixmap;
}

} // namespace pendrec::errors
