/*
 * Measures text by adding up per-character advances and gives each distinct font a small number
 * that stands for it. fontId() and fileFontId() look up a string key and append a Font when the
 * key is new, so an id is a position in fonts_ and entries must not be removed or reordered. Each
 * Font asks its raw font about a character through slowGlyph(). Where a text has a character that
 * is not plain, the sum of advances is dropped and TextShaper gives the width.
 */
#include "platform/report/model/FontCache.h"

#include "platform/report/model/TextShaper.h"

#include <algorithm>
#include <cmath>

namespace pendrec::report {

namespace {

// Characters that need more than a glyph each from one font, placed one after the other: marks
// (placed on their base), right-to-left scripts and the Indic and South-East Asian ones (shaped,
// reordered), bidi controls and joiners, variation selectors, and presentation forms. Latin,
// Greek, Cyrillic, the punctuation and symbol blocks and CJK print glyph by glyph.
bool needsShaping(char16_t u) {
    if (u < 0x300)
        return false;
    if (u < 0x370)
        return true; // combining diacritical marks
    // Hebrew 0x5d0 is shaped, while Cyrillic 0x430 and the extended Latin and Greek from 0x1e00 on
    // are not.
    if (u < 0x2000)
        return (u >= 0x483 && u <= 0x489) || (u >= 0x591 && u < 0x1e00);
    // Both halves of a surrogate pair fall in 0xd800 to 0xdfff, so a character beyond 16 bits
    // sends its whole text to the shaper.
    return (u >= 0x200b && u <= 0x200f) || (u >= 0x202a && u <= 0x202e) ||
           (u >= 0x2060 && u <= 0x206f) || (u >= 0x20d0 && u <= 0x20ff) ||
           (u >= 0x302a && u <= 0x302f) || (u >= 0x3099 && u <= 0x309a) ||
           (u >= 0xd800 && u <= 0xdfff) || u >= 0xfb1d;
}

} // namespace

FontCache::Font::Font(quint16 id, const QFont& font) : id_(id), font_(font) {
    QFont f(font);
    // Pages must measure the same on screen, paper and PDF: no hinting, design metrics.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    raw_ = QRawFont::fromFont(f);
    // pointSizeF() is not positive for a font sized in pixels; such a font is taken as 8 points.
    size_ = font.pointSizeF() > 0 ? font.pointSizeF() : 8.0;
    // With the pixel size set to the point size, one pixel is one point, and the metrics and
    // advances come out in points without conversion.
    raw_.setPixelSize(size_);
    setMetrics();
}

FontCache::Font::Font(quint16 id, const QString& fileName, double pointSize)
    : id_(id), size_(pointSize) {
    raw_.loadFromFile(fileName, pointSize, QFont::PreferNoHinting);
    font_ = QFont(raw_.familyName());
    font_.setPointSizeF(pointSize);
    font_.setWeight(QFont::Weight(raw_.weight()));
    font_.setStyle(raw_.style());
    setMetrics();
}

void FontCache::Font::setMetrics() {
    ascent_ = raw_.ascent();
    descent_ = raw_.descent();
    // A raw font that gives no ascent still needs a line height: at 10 points this makes 9.05 +
    // 2.12 = 11.17.
    if (ascent_ <= 0) {
        ascent_ = size_ * 0.905;
        descent_ = size_ * 0.212;
    }
    // A default Glyph has index 0, which glyph() would take for a finished lookup, so the entries
    // are marked unset first.
    for (auto& g : table_)
        g.index = kUnset;
}

const FontCache::Glyph& FontCache::Font::slowGlyph(char16_t u) const {
    Glyph g;
    QChar ch(u);
    int n = 1;
    quint32 index = 0;
    if (raw_.isValid() && raw_.glyphIndexesForChars(&ch, 1, &index, &n) && n == 1) {
        QPointF adv;
        raw_.advancesForGlyphIndexes(&index, &adv, 1, QRawFont::UseDesignMetrics);
        g.index = index;
        g.advance = float(adv.x());
    }
    // A character the font lacks keeps index 0 and advance 0 and is not plain, which sends its
    // text to the shaper.
    g.plain = g.index != 0 && !needsShaping(u);
    if (u < kTable) {
        table_[u] = g;
        return table_[u];
    }
    return *others_.insert(u, g);
}

double FontCache::Font::width(QStringView text) const {
    double w = 0;
    bool plain = true;
    for (QChar c : text) {
        const Glyph& g = glyph(c);
        w += g.advance;
        plain = plain && g.plain;
    }
    return plain ? w : TextShaper::shape(id_, text.toString())->width;
}

bool FontCache::Font::isPlain(QStringView text) const {
    return std::all_of(text.begin(), text.end(), [this](QChar c) { return glyph(c).plain; });
}

double FontCache::Font::glyphAdvance(quint32 index) const {
    QPointF adv;
    raw_.advancesForGlyphIndexes(&index, &adv, 1, QRawFont::UseDesignMetrics);
    return adv.x();
}

FontCache& FontCache::instance() {
    static FontCache cache;
    return cache;
}

quint16 FontCache::fontId(const QFont& font) {
    // The key reads like "Serif|10|400|0|0". Underline is part of it, so the underlined form of a
    // font has an id of its own.
    const QString key = font.family() + QLatin1Char('|') + QString::number(font.pointSizeF()) +
                        QLatin1Char('|') + QString::number(int(font.weight())) + QLatin1Char('|') +
                        QString::number(int(font.style())) + QLatin1Char('|') +
                        QString::number(int(font.underline()));
    const auto it = ids_.constFind(key);
    if (it != ids_.constEnd())
        return *it;
    const quint16 id = quint16(fonts_.size());
    // Held by pointer, a Font stays at its address when the vector grows, so a reference from
    // font() survives the registration of further fonts.
    fonts_.push_back(std::make_unique<Font>(id, font));
    ids_.insert(key, id);
    return id;
}

quint16 FontCache::fileFontId(const QString& fileName, double pointSize) {
    // The prefix keeps file keys apart from family keys, as both live in ids_.
    const QString key =
        QLatin1String("file:") + fileName + QLatin1Char('|') + QString::number(pointSize);
    const auto it = ids_.constFind(key);
    if (it != ids_.constEnd())
        return *it;
    const quint16 id = quint16(fonts_.size());
    fonts_.push_back(std::make_unique<Font>(id, fileName, pointSize));
    ids_.insert(key, id);
    return id;
}

} // namespace pendrec::report
