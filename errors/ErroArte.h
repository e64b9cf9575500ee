#pragma once

// Not part of the module's interface: the pictures of the error window, drawn here.

#include <QPixmap>

namespace pendrec::errors {

// The window's background: a navy panel at the left, a frame and a rule under the text area.
QPixmap arteFundoErro(int width, int height);
// The error symbol: a red disc with a white cross, on a transparent ground.
QPixmap simboloErro(int width, int height);

} // namespace pendrec::errors
