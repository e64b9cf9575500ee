#include "platform/report/model/TextShaper.h"

#include "platform/report/model/FontCache.h"
#include "platform/report/model/FontFallback_p.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <climits>
#include <fribidi.h>
#include <hb.h>
#include <numeric>
#include <optional>

namespace pendrec::report {

namespace {

// One HarfBuzz font per face, scaled to its design units, so that every size shares it.
struct HbFont {
    hb_font_t* font = nullptr;
    unsigned upem = 1000;
};

hb_blob_t* rawFontTable(hb_face_t*, hb_tag_t tag, void* user) {
    const auto* raw = static_cast<const QRawFont*>(user);
    const char name[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
    auto* data = new QByteArray(raw->fontTable(name));
    return hb_blob_create(data->constData(), unsigned(data->size()), HB_MEMORY_MODE_READONLY, data,
                          [](void* p) { delete static_cast<QByteArray*>(p); });
}

// The face of a font: its file for a fallback, else the tables of the font Qt loaded (whose file
// Qt does not tell).
const HbFont& hbFontFor(const FontCache::Font& font, const QString& file) {
    static QHash<QString, HbFont> faces;
    const QRawFont& raw = font.rawFont();
    const QString key = !file.isEmpty()
                            ? file
                            : raw.familyName() + QLatin1Char('|') + raw.styleName() +
                                  QLatin1Char('|') + QString::number(int(raw.weight())) +
                                  QLatin1Char('|') + QString::number(int(raw.style()));
    HbFont& f = faces[key];
    if (!f.font) {
        hb_face_t* face = nullptr;
        if (!file.isEmpty()) {
            hb_blob_t* blob = hb_blob_create_from_file(QFile::encodeName(file).constData());
            face = hb_face_create(blob, 0);
            hb_blob_destroy(blob);
        } else {
            // The Font lives as long as the cache, and so does its QRawFont.
            face = hb_face_create_for_tables(rawFontTable, const_cast<QRawFont*>(&raw), nullptr);
        }
        f.upem = std::max(1u, hb_face_get_upem(face));
        f.font = hb_font_create(face);
        hb_face_destroy(face);
        hb_font_set_scale(f.font, int(f.upem), int(f.upem));
    }
    return f;
}

// Characters that take the font of the one before them: marks, joiners, variation selectors and
// emoji modifiers belong to their base.
bool followsItsBase(char32_t c) {
    if (c == 0x200c || c == 0x200d || (c >= 0xfe00 && c <= 0xfe0f) ||
        (c >= 0xe0100 && c <= 0xe01ef) || (c >= 0x1f3fb && c <= 0x1f3ff))
        return true;
    const QChar::Category cat = QChar::category(c);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
           cat == QChar::Mark_Enclosing;
}

struct Run {
    int start = 0, length = 0;
    quint16 font = 0;
    int level = 0;
};

// Embedding levels by the Unicode bidi algorithm, the paragraph's direction from its first
// strong character; all zero for a text without right-to-left characters.
std::vector<FriBidiLevel> bidiLevels(const QList<uint>& cps) {
    const int n = int(cps.size());
    std::vector<FriBidiLevel> levels(std::size_t(n), 0);
    const auto* chars = reinterpret_cast<const FriBidiChar*>(cps.constData());
    std::vector<FriBidiCharType> types(static_cast<std::size_t>(n));
    fribidi_get_bidi_types(chars, n, types.data());
    if (std::none_of(types.begin(), types.end(), [](FriBidiCharType t) {
            return FRIBIDI_IS_RTL(t) || FRIBIDI_IS_EXPLICIT(t) || FRIBIDI_IS_ISOLATE(t);
        }))
        return levels;
    std::vector<FriBidiBracketType> brackets(static_cast<std::size_t>(n));
    fribidi_get_bracket_types(chars, n, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction,
                                             levels.data()))
        std::fill(levels.begin(), levels.end(), FriBidiLevel(0));
    return levels;
}

// The runs in the order they are drawn (rule L2: from the highest level down to the lowest odd
// one, every sequence of runs at that level or above is reversed).
std::vector<Run> visualOrder(std::vector<Run> runs) {
    int highest = 0, lowestOdd = INT_MAX;
    for (const Run& r : runs) {
        highest = std::max(highest, r.level);
        if (r.level % 2)
            lowestOdd = std::min(lowestOdd, r.level);
    }
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (std::size_t i = 0; i < runs.size();) {
            if (runs[i].level < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < runs.size() && runs[j].level >= level)
                ++j;
            std::reverse(runs.begin() + std::ptrdiff_t(i), runs.begin() + std::ptrdiff_t(j));
            i = j;
        }
    }
    return runs;
}

ShapedText layOut(quint16 fontId, const QString& text) {
    FontCache& fonts = FontCache::instance();
    const FontCache::Font& main = fonts.font(fontId);
    const QList<uint> cps = text.toUcs4();
    const int n = int(cps.size());
    ShapedText out;
    if (n == 0)
        return out;
    std::vector<int> at(std::size_t(n) + 1); // UTF-16 offset of each character
    for (int i = 0, u = 0; i < n; ++i) {
        at[std::size_t(i)] = u;
        u += cps[i] > 0xffff ? 2 : 1;
    }
    at[std::size_t(n)] = int(text.size());

    // Each character's font; the file of each fallback, for its HarfBuzz face. A character no
    // installed font has is drawn as a white square (many fonts leave their own "missing" glyph
    // blank); the glyph still stands for the character itself.
    QList<uint> drawn = cps;
    std::vector<bool> missing(std::size_t(n), false);
    std::vector<quint16> fontOf(std::size_t(n), fontId);
    QHash<quint16, QString> files;
    auto fontFor = [&](char32_t c) -> std::optional<quint16> {
        if (main.rawFont().supportsCharacter(c))
            return fontId;
        const QString file = FontFallback::fileFor(main.font(), c);
        if (file.isEmpty())
            return std::nullopt;
        const quint16 id = fonts.fileFontId(file, main.pointSize());
        files.insert(id, file);
        return id;
    };
    for (int i = 0; i < n; ++i) {
        const char32_t c = cps[i];
        if (i > 0 && (followsItsBase(c) || cps[i - 1] == 0x200d)) {
            fontOf[std::size_t(i)] = fontOf[std::size_t(i) - 1];
            continue;
        }
        std::optional<quint16> font = fontFor(c);
        if (!font) {
            constexpr char32_t kBox = 0x25a1;
            drawn[i] = kBox;
            missing[std::size_t(i)] = true;
            font = fontFor(kBox);
        }
        fontOf[std::size_t(i)] = font.value_or(fontId);
    }

    const std::vector<FriBidiLevel> levels = bidiLevels(cps);
    std::vector<Run> runs;
    for (int i = 0; i < n; ++i) {
        const quint16 f = fontOf[std::size_t(i)];
        const int level = levels[std::size_t(i)];
        if (runs.empty() || runs.back().font != f || runs.back().level != level)
            runs.push_back({i, 0, f, level});
        ++runs.back().length;
    }

    out.rightToLeft = std::any_of(levels.begin(), levels.end(), [](int l) { return l % 2; });
    hb_buffer_t* buffer = hb_buffer_create();
    std::vector<bool> given(std::size_t(n), false);
    double pen = 0;
    for (const Run& run : visualOrder(std::move(runs))) {
        const FontCache::Font& font = fonts.font(run.font);
        const HbFont& hb = hbFontFor(font, files.value(run.font));
        hb_buffer_clear_contents(buffer);
        // The whole text goes in as context, so that letters join across a change of font.
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(drawn.constData()), n,
                            unsigned(run.start), run.length);
        hb_buffer_set_direction(buffer, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(hb.font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        std::vector<unsigned> clusters;
        for (unsigned g = 0; g < count; ++g)
            clusters.push_back(info[g].cluster);
        std::sort(clusters.begin(), clusters.end());
        const double scale = main.pointSize() / hb.upem;
        for (unsigned g = 0; g < count; ++g) {
            ShapedGlyph glyph;
            glyph.font = run.font;
            glyph.index = info[g].codepoint;
            glyph.x = float(pen + pos[g].x_offset * scale);
            glyph.y = float(-pos[g].y_offset * scale);
            glyph.advance = float(pos[g].x_advance * scale);
            const unsigned c = info[g].cluster;
            glyph.missing = missing[c];
            if (!given[c]) {
                given[c] = true;
                const auto next = std::upper_bound(clusters.begin(), clusters.end(), c);
                const int end = next == clusters.end() ? run.start + run.length : int(*next);
                glyph.textFrom = at[c];
                glyph.textLength = at[std::size_t(end)] - at[c];
            }
            pen += pos[g].x_advance * scale;
            out.glyphs.push_back(glyph);
        }
    }
    hb_buffer_destroy(buffer);
    out.width = pen;
    return out;
}

} // namespace

std::shared_ptr<const ShapedText> TextShaper::shape(quint16 fontId, const QString& text) {
    // Layout measures a text, then the page writer draws it: the second time comes from here.
    static QHash<QPair<quint16, QString>, std::shared_ptr<const ShapedText>> recent;
    const QPair<quint16, QString> key(fontId, text);
    if (const auto it = recent.constFind(key); it != recent.constEnd())
        return *it;
    if (recent.size() >= 2048)
        recent.clear();
    auto shaped = std::make_shared<const ShapedText>(layOut(fontId, text));
    recent.insert(key, shaped);
    return shaped;
}

QString TextShaper::normalized(const QString& text) {
    // Every character below U+0300 is already in form C and composes with nothing before it.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300; }))
        return text;
    return text.normalized(QString::NormalizationForm_C);
}

int TextShaper::cutPoint(QStringView text, int at) {
    at = std::clamp(at, 0, int(text.size()));
    while (at > 0 && at < text.size()) {
        const QChar c = text.at(at);
        const QChar before = text.at(at - 1);
        char32_t u = c.unicode();
        if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
            u = QChar::surrogateToUcs4(c, text.at(at + 1));
        if (!c.isLowSurrogate() && !followsItsBase(u) && before.unicode() != 0x200d)
            break;
        --at;
    }
    return at;
}

} // namespace pendrec::report
