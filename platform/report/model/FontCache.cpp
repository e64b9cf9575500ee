#include "platform/report/model/FontCache.h"

#include <cmath>

namespace pendrec::report {

FontCache::Font::Font(const QFont& font) : font_(font) {
    QFont f(font);
    // Pages must measure the same on screen, paper and PDF: no hinting, design metrics.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    raw_ = QRawFont::fromFont(f);
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : 8.0;
    raw_.setPixelSize(size);
    ascent_ = raw_.ascent();
    descent_ = raw_.descent();
    if (ascent_ <= 0) {
        ascent_ = size * 0.905;
        descent_ = size * 0.212;
    }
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
    if (u < kTable) {
        table_[u] = g;
        return table_[u];
    }
    return *others_.insert(u, g);
}

double FontCache::Font::width(QStringView text) const {
    double w = 0;
    for (QChar c : text)
        w += glyph(c).advance;
    return w;
}

FontCache& FontCache::instance() {
    static FontCache cache;
    return cache;
}

quint16 FontCache::fontId(const QFont& font) {
    const QString key = font.family() + QLatin1Char('|') + QString::number(font.pointSizeF()) +
                        QLatin1Char('|') + QString::number(int(font.weight())) + QLatin1Char('|') +
                        QString::number(int(font.style())) + QLatin1Char('|') +
                        QString::number(int(font.underline()));
    const auto it = ids_.constFind(key);
    if (it != ids_.constEnd())
        return *it;
    const quint16 id = quint16(fonts_.size());
    fonts_.push_back(std::make_unique<Font>(font));
    ids_.insert(key, id);
    return id;
}

} // namespace pendrec::report
