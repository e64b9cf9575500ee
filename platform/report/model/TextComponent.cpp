#include "platform/report/model/TextComponent.h"

#include "platform/report/model/FontCache.h"
#include "platform/report/model/LayoutContext.h"

namespace pendrec::report {

TextComponent::TextComponent(const QString& name) : Component(name) {
    font_ = QFont(QStringLiteral("Arial"));
    font_.setPointSizeF(8);
}

void TextComponent::setFont(const QString& family, double pointSize, bool bold, bool italic) {
    QFont f(family);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    setFont(f);
}

quint16 TextComponent::fontId() const {
    if (fontId_ < 0)
        fontId_ = FontCache::instance().fontId(font_);
    return quint16(fontId_);
}

void TextComponent::layout(LayoutContext& ctx, double bandLeft, double bandTop) {
    if (ctx.measuring())
        return;
    const quint16 fontId = this->fontId();
    PageOp op;
    op.type = PageOp::Text;
    op.font = fontId;
    op.color = textColor_.rgba();
    op.x = float(mmToPoints(bandLeft + left()));
    op.y = float(mmToPoints(bandTop + top()));
    op.w = float(mmToPoints(width()));
    op.h = float(mmToPoints(height()));
    op.align = (alignment_ & Qt::AlignRight)     ? PageOp::AlignRight
               : (alignment_ & Qt::AlignHCenter) ? PageOp::AlignCenter
                                                 : PageOp::AlignLeft;
    op.text = text(ctx);
    if (autoSize_) {
        const float w = float(FontCache::instance().font(fontId).width(op.text));
        if (op.align == PageOp::AlignRight)
            op.x += op.w - w;
        else if (op.align == PageOp::AlignCenter)
            op.x += (op.w - w) / 2;
        op.w = w;
    }
    if (!transparent_) {
        PageOp bg;
        bg.type = PageOp::Rect;
        bg.x = op.x;
        bg.y = op.y;
        bg.w = op.w;
        bg.h = op.h;
        bg.fill = background_.rgba();
        ctx.addOp(std::move(bg));
    }
    ctx.addOp(std::move(op));
}

} // namespace pendrec::report
