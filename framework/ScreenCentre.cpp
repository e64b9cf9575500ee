/*
 * Moves a window so that its whole frame, not just its contents, is centred in the screen area
 * left free by task bars.
 */
#include "framework/ScreenCentre.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace pendrec::framework {

void centreOnScreen(QWidget* window) {
    if (!window)
        return;
    QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // move() places the frame; its margins are known once the native window exists.
    QSize frame = window->size();
    if (const QWindow* native = window->windowHandle()) {
        const QMargins m = native->frameMargins();
        frame += QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    // In a 1920 by 1040 area at 0,0 an 800 by 600 frame goes to 560,220.
    const QRect area = screen->availableGeometry();
    window->move(area.x() + (area.width() - frame.width()) / 2,
                 area.y() + (area.height() - frame.height()) / 2);
}

} // namespace pendrec::framework
