#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pendrec::report {

// The fonts a report prints with, each shaped once: glyph index and advance per character,
// in points. Single-line fields are measured and drawn from these tables instead of a text
// layout per string, which is what makes thousands of pages a second possible. A text with a
// character the table cannot draw alone (one the font lacks, a mark, right-to-left script, a
// character beyond 16 bits) is shaped instead (TextShaper), with fallback fonts, which are
// registered here too. Font ids are stable for the life of the process, so stored pages can
// refer to them.
class FontCache {
public:
    struct Glyph {
        quint32 index = 0;
        float advance = 0;  // points
        bool plain = false; // drawn from this table alone, without shaping or fallback
    };

    class Font {
    public:
        Font(quint16 id, const QFont& font);
        // A font loaded from a file (a fallback), at pointSize.
        Font(quint16 id, const QString& fileName, double pointSize);
        quint16 id() const { return id_; }
        const QFont& font() const { return font_; }
        const QRawFont& rawFont() const { return raw_; }
        double ascent() const { return ascent_; } // points
        double descent() const { return descent_; }
        double lineHeight() const { return ascent_ + descent_; }
        const Glyph& glyph(QChar c) const {
            const char16_t u = c.unicode();
            if (u < kTable && table_[u].index != kUnset)
                return table_[u];
            return slowGlyph(u);
        }
        double width(QStringView text) const;
        // True when every character of text is plain: the table gives its glyphs and width.
        bool isPlain(QStringView text) const;
        double pointSize() const { return size_; }
        // Advance of a glyph of this font, in points, as the font's metrics give it.
        double glyphAdvance(quint32 index) const;

    private:
        static constexpr char16_t kTable = 0x250;
        static constexpr quint32 kUnset = 0xffffffffu;
        const Glyph& slowGlyph(char16_t u) const;
        void setMetrics();
        quint16 id_ = 0;
        double size_ = 8;
        QFont font_;
        QRawFont raw_;
        double ascent_ = 0, descent_ = 0;
        mutable Glyph table_[kTable];
        mutable QHash<char16_t, Glyph> others_;
    };

    static FontCache& instance();

    // Id of a font (family, point size, weight, style); registers it on first use.
    quint16 fontId(const QFont& font);
    // Id of a font file's first face at a point size; registers it on first use.
    quint16 fileFontId(const QString& fileName, double pointSize);
    const Font& font(quint16 id) const { return *fonts_.at(id); }

private:
    FontCache() = default;
    std::vector<std::unique_ptr<Font>> fonts_;
    QHash<QString, quint16> ids_;
};

} // namespace pendrec::report
