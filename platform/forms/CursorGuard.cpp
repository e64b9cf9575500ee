/*
 * Pushes a wait cursor on QApplication's override stack and pops it at scope end, if it was pushed
 * and the QApplication still exists.
 */
#include "platform/forms/CursorGuard.h"

#include <QApplication>
#include <QCursor>

namespace pendrec::forms {

CursorGuard::CursorGuard() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        active_ = true;
    }
}

CursorGuard::~CursorGuard() {
    if (active_ && qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::restoreOverrideCursor();
}

} // namespace pendrec::forms
