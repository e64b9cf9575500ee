#pragma once

#include <QIcon>

namespace pendrec::framework {

// The pictures above the captions of the tool-bar buttons: the desktop icon theme's, or, where
// the theme has none, our own drawing.
enum class ToolBarPicture { Preview, Print, Export, Send, Exit };
QIcon toolBarPicture(ToolBarPicture picture);

} // namespace pendrec::framework
