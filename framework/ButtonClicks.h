#pragma once

#include <QObject>
#include <functional>

class QAbstractButton;

namespace pendrec::framework {

// A button's click handler, with the sender it is called with (the button clicked).
using ClickHandler = std::function<void(QObject* sender)>;

// Binds the handler a click of the button runs, replacing the one bound before, like a click
// event property that windows rebind at run time. The handler runs through the exception
// guard: nothing it throws reaches Qt. An empty handler makes the click do nothing.
void bindClick(QAbstractButton* button, ClickHandler handler);

// The handler bound now (empty when none).
ClickHandler clickHandler(const QAbstractButton* button);

} // namespace pendrec::framework
