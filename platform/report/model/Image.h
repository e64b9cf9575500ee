#pragma once

#include "platform/report/model/Component.h"

#include <QImage>

namespace pendrec::report {

// A picture in a frame: stretched to the frame (optionally keeping proportions) or at its own
// size, optionally centred.
class Image : public Component {
public:
    explicit Image(const QString& name);

    ComponentKind kind() const override { return ComponentKind::Image; }

    const QImage& picture() const { return picture_; }
    void setPicture(const QImage& image) { picture_ = image; }
    void clear() { picture_ = QImage(); }

    bool stretch() const { return stretch_; }
    void setStretch(bool on) { stretch_ = on; }
    bool maintainAspectRatio() const { return keepAspect_; }
    void setMaintainAspectRatio(bool on) { keepAspect_ = on; }
    bool center() const { return center_; }
    void setCenter(bool on) { center_ = on; }

    void layout(LayoutContext& ctx, double bandLeft, double bandTop) override;

private:
    QImage picture_;
    bool stretch_ = true;
    bool keepAspect_ = false;
    bool center_ = false;
};

} // namespace pendrec::report
