/*
 * Lays out a single line of text as a page op. layout() converts the box to points, normalizes the
 * text, then applies the overflow rule, the automatic width and the background in that order,
 * because each step uses the font, text or box the one before it left. Widths come from FontCache,
 * under the id that fontId() looks up once and setFont() resets.
 */
#include "platform/report/model/TextComponent.h"

#include "platform/report/model/FontCache.h"
#include "platform/report/model/LayoutContext.h"
#include "platform/report/model/TextShaper.h"

#include <cmath>

namespace pendrec::report {

namespace {

// Below this a text is cut as any other: nobody reads it anyway.
constexpr double kSmallestFit = 3.0;

} // namespace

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

// Leaves the op untouched when the text fits, the box has no width, or no size down to
// kSmallestFit is small enough.
void TextComponent::shrink(PageOp& op) const {
    FontCache& fonts = FontCache::instance();
    const FontCache::Font& base = fonts.font(op.font);
    const double width = base.width(op.text);
    if (width <= op.w + 0.01 || op.w <= 0)
        return;
    // Tenths of a point, rounded down, then down again while the glyphs' rounding still
    // leaves it too wide.
    QFont f = font_;
    // An 8 point text 62 wide in a box of 50 starts at 6.4 (8 * 50 / 62 = 6.45, rounded down).
    double size = std::floor(font_.pointSizeF() * op.w / width * 10) / 10;
    for (; size >= kSmallestFit; size -= 0.1) {
        f.setPointSizeF(size);
        const quint16 id = fonts.fontId(f);
        if (fonts.font(id).width(op.text) <= op.w + 0.01) {
            // A smaller font has a smaller ascent, so the top moves down by the difference to keep
            // the baseline.
            op.y += float(base.ascent() - fonts.font(id).ascent());
            op.font = id;
            return;
        }
    }
}

void TextComponent::elide(PageOp& op) {
    const FontCache::Font& font = FontCache::instance().font(op.font);
    if (op.w <= 0 || font.width(op.text) <= op.w + 0.01)
        return;
    const QChar ellipsis(0x2026);
    // Space for the mark is set aside first. If the box is narrower than the mark, this is
    // negative, no character fits and only the mark prints.
    const double room = op.w + 0.01 - font.glyph(ellipsis).advance;
    int n = 0;
    if (font.isPlain(op.text)) {
        double w = 0;
        for (QChar c : op.text) {
            w += font.glyph(c).advance;
            if (w > room)
                break;
            ++n;
        }
    } else {
        // A shaped text is not the sum of its characters: the longest prefix that fits, by
        // halves, cut only between whole characters.
        int fits = 0, tooLong = int(op.text.size());
        // The prefix at fits is known to fit (or is empty) and the one at tooLong is not; the
        // whole text starts as tooLong because the check above found it too wide.
        while (tooLong - fits > 1) {
            const int mid = (fits + tooLong) / 2;
            if (font.width(QStringView(op.text).first(TextShaper::cutPoint(op.text, mid))) <= room)
                fits = mid;
            else
                tooLong = mid;
        }
        n = TextShaper::cutPoint(op.text, fits);
    }
    // No blank left hanging before the mark.
    while (n > 0 && op.text.at(n - 1).isSpace())
        --n;
    op.text = op.text.left(n) + ellipsis;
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
    op.text = TextShaper::normalized(text(ctx));
    if (overflow_ == Overflow::Shrink)
        shrink(op);
    else if (overflow_ == Overflow::Ellipsis)
        elide(op);
    // Measured after shrinking or eliding, so the box matches what prints. A box at 100, 50 wide,
    // with text 30 wide moves to 120 when right-aligned and to 110 when centred.
    if (autoSize_) {
        const float w = float(FontCache::instance().font(op.font).width(op.text));
        if (op.align == PageOp::AlignRight)
            op.x += op.w - w;
        else if (op.align == PageOp::AlignCenter)
            op.x += (op.w - w) / 2;
        op.w = w;
    }
    // Added before the text so that it lies behind it, and after the automatic width so that it
    // covers only the final box.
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
