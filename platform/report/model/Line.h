#pragma once

#include "platform/report/model/Component.h"

#include <QColor>

namespace pendrec::report {

// A straight line along the top (horizontal) or the left edge (vertical) of its frame.
class Line : public Component {
public:
    enum class Orientation { Horizontal, Vertical };

    explicit Line(const QString& name);

    ComponentKind kind() const override { return ComponentKind::Line; }

    Orientation orientation() const { return orientation_; }
    void setOrientation(Orientation o) { orientation_ = o; }
    double penWidth() const { return penWidth_; } // millimetres
    void setPenWidth(double mm) { penWidth_ = mm; }
    QColor color() const { return color_; }
    void setColor(const QColor& c) { color_ = c; }

    void layout(LayoutContext& ctx, double bandLeft, double bandTop) override;

private:
    Orientation orientation_ = Orientation::Horizontal;
    double penWidth_ = 0.2;
    QColor color_ = Qt::black;
};

} // namespace pendrec::report
