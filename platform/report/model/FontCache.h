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
// layout per string, which is what makes thousands of pages a second possible. Font ids are
// stable for the life of the process, so stored pages can refer to them.
class FontCache {
public:
    struct Glyph {
        quint32 index = 0;
        float advance = 0; // points
    };

    class Font {
    public:
        explicit Font(const QFont& font);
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

    private:
        static constexpr char16_t kTable = 0x250;
        static constexpr quint32 kUnset = 0xffffffffu;
        const Glyph& slowGlyph(char16_t u) const;
        QFont font_;
        QRawFont raw_;
        double ascent_ = 0, descent_ = 0;
        mutable Glyph table_[kTable];
        mutable QHash<char16_t, Glyph> others_;
    };

    static FontCache& instance();

    // Id of a font (family, point size, weight, style); registers it on first use.
    quint16 fontId(const QFont& font);
    const Font& font(quint16 id) const { return *fonts_.at(id); }

private:
    FontCache() = default;
    std::vector<std::unique_ptr<Font>> fonts_;
    QHash<QString, quint16> ids_;
};

} // namespace pendrec::report
