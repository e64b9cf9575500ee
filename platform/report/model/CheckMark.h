#pragma once

#include "platform/report/model/Component.h"

#include <QColor>

namespace pendrec::report {

// A printable check box: a square frame with a tick when checked.
class CheckMark : public Component {
public:
    explicit CheckMark(const QString& name);

    ComponentKind kind() const override { return ComponentKind::CheckMark; }

    bool checked() const { return checked_; }
    void setChecked(bool on) { checked_ = on; }
    QColor color() const { return color_; }
    void setColor(const QColor& c) { color_ = c; }

    void layout(LayoutContext& ctx, double bandLeft, double bandTop) override;

private:
    bool checked_ = false;
    QColor color_ = Qt::black;
};

} // namespace pendrec::report
