#pragma once

#include "platform/report/model/TextComponent.h"

namespace pendrec::report {

// Fixed text; handlers change the caption while the report runs.
class Label : public TextComponent {
public:
    explicit Label(const QString& name, const QString& caption = QString());

    ComponentKind kind() const override { return ComponentKind::Label; }

    const QString& caption() const { return caption_; }
    void setCaption(const QString& caption) { caption_ = caption; }

    QString text(LayoutContext& ctx) const override;

private:
    QString caption_;
};

} // namespace pendrec::report
