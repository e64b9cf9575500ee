#pragma once

class QWidget;

namespace pendrec::framework {

// Puts a top-level window in the middle of its screen's available area. The library's windows
// are owned by a host window that is never shown, so Qt's own placement (centred over the
// owner) would leave them near the top-left corner.
void centreOnScreen(QWidget* window);

} // namespace pendrec::framework
