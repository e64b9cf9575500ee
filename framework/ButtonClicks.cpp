#include "framework/ButtonClicks.h"

#include "platform/forms/Guard.h"

#include <QAbstractButton>

namespace pendrec::framework {

namespace {

// Lives as a child of its button; the button's clicked signal is connected to it once.
class ClickBinding : public QObject {
public:
    explicit ClickBinding(QAbstractButton* button) : QObject(button) {
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            // Copied: the handler may rebind the button while it runs.
            const ClickHandler h = handler;
            if (h)
                forms::runGuarded([&] { h(button); });
        });
    }
    ClickHandler handler;
};

ClickBinding* bindingOf(const QAbstractButton* button) {
    for (QObject* child : button->children())
        if (auto* b = dynamic_cast<ClickBinding*>(child))
            return b;
    return nullptr;
}

} // namespace

void bindClick(QAbstractButton* button, ClickHandler handler) {
    ClickBinding* b = bindingOf(button);
    if (!b)
        b = new ClickBinding(button);
    b->handler = std::move(handler);
}

ClickHandler clickHandler(const QAbstractButton* button) {
    const ClickBinding* b = bindingOf(button);
    return b ? b->handler : ClickHandler();
}

} // namespace pendrec::framework
