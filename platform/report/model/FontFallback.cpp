/*
 * Picks a font file for a character by walking a list of installed fonts that fontconfig has
 * sorted by closeness to the report's font. makeOrder() builds that list and leaves out the fonts
 * embeddable() turns down. fileFor() builds it once per family, weight and style, and remembers
 * the answer for each character.
 */
#include "platform/report/model/FontFallback_p.h"

#include <QHash>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <vector>

namespace pendrec::report {

namespace {

struct Candidate {
    QString file;
    FcCharSet* charset = nullptr; // owned by the sorted set, which is kept
};

// fontconfig's order of fonts for one family, weight and slant, reduced to the ones that may
// take part.
struct Order {
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set{nullptr, &FcFontSetDestroy};
    std::vector<Candidate> candidates;
    QHash<char32_t, QString> chosen;
};

// The format must be stated and be TrueType; the outline, colour and index properties count
// against a font only when they are present.
bool embeddable(FcPattern* font) {
    FcChar8* format = nullptr;
    FcBool outline = FcFalse, color = FcFalse;
    int index = 0;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
        qstrcmp(reinterpret_cast<const char*>(format), "TrueType") != 0)
        return false;
    if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline)
        return false;
    if (FcPatternGetBool(font, FC_COLOR, 0, &color) == FcResultMatch && color)
        return false;
    return FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch || index == 0;
}

Order makeOrder(const QFont& font) {
    Order order;
    FcPattern* pattern = FcPatternCreate();
    const QByteArray family = font.family().toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    // Qt's weights follow the OpenType scale and fontconfig has its own, so 400 has to become 80
    // here.
    FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(double(font.weight())));
    FcPatternAddInteger(pattern, FC_SLANT,
                        font.style() == QFont::StyleNormal ? FC_SLANT_ROMAN : FC_SLANT_ITALIC);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configured substitutions and then the defaults must be applied before sorting, since
    // FcFontSort() expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcFalse turns trimming off. With it on, a font would be missing when earlier ones cover its
    // characters, although the loop below may reject those earlier ones.
    order.set.reset(FcFontSort(nullptr, pattern, FcFalse, nullptr, &result));
    FcPatternDestroy(pattern);
    // Without a set there are no candidates, and each lookup in this order gives an empty string.
    if (!order.set)
        return order;
    for (int i = 0; i < order.set->nfont; ++i) {
        FcPattern* f = order.set->fonts[i];
        FcChar8* file = nullptr;
        FcCharSet* charset = nullptr;
        if (!embeddable(f) || FcPatternGetString(f, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetCharSet(f, FC_CHARSET, 0, &charset) != FcResultMatch)
            continue;
        order.candidates.push_back(
            {QString::fromUtf8(reinterpret_cast<const char*>(file)), charset});
    }
    return order;
}

} // namespace

QString FontFallback::fileFor(const QFont& font, char32_t c) {
    static QHash<QString, std::shared_ptr<Order>> orders;
    // The point size is left out because the answer is a file, which serves any size.
    const QString key = font.family() + QLatin1Char('|') + QString::number(int(font.weight())) +
                        QLatin1Char('|') + QString::number(int(font.style()));
    std::shared_ptr<Order>& order = orders[key];
    if (!order)
        order = std::make_shared<Order>(makeOrder(font));
    const auto known = order->chosen.constFind(c);
    if (known != order->chosen.constEnd())
        return *known;
    QString file;
    for (const Candidate& candidate : order->candidates)
        if (FcCharSetHasChar(candidate.charset, c)) {
            file = candidate.file;
            break;
        }
    // An empty answer is stored too, so a character that no candidate has is searched for only
    // once.
    order->chosen.insert(c, file);
    return file;
}

} // namespace pendrec::report
