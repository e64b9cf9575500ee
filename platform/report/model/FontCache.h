#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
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

    // Safe to measure from two threads at once (the run lays pages out on one while the PDF
    // writer places their texts on another): the per-character table is filled once per
    // character, each entry a single atomic word, and the font engine behind it is asked under
    // a lock.
    class Font {
    public:
        explicit Font(const QFont& font);
        const QFont& font() const { return font_; }
        const QRawFont& rawFont() const { return raw_; }
        double ascent() const { return ascent_; } // points
        double descent() const { return descent_; }
        double lineHeight() const { return ascent_ + descent_; }
        Glyph glyph(QChar c) const {
            const char16_t u = c.unicode();
            if (u < kTable) {
                const quint64 packed = table_[u].load(std::memory_order_acquire);
                if (packed != kUnset)
                    return unpack(packed);
            }
            return slowGlyph(u);
        }
        double width(QStringView text) const;

    private:
        static constexpr char16_t kTable = 0x250;
        static constexpr quint64 kUnset = ~quint64(0);
        static Glyph unpack(quint64 packed) {
            Glyph g;
            g.index = quint32(packed >> 32);
            const quint32 bits = quint32(packed);
            std::memcpy(&g.advance, &bits, sizeof bits);
            return g;
        }
        static quint64 pack(const Glyph& g) {
            quint32 bits = 0;
            std::memcpy(&bits, &g.advance, sizeof bits);
            return (quint64(g.index) << 32) | bits;
        }
        Glyph slowGlyph(char16_t u) const;
        QFont font_;
        QRawFont raw_;
        double ascent_ = 0, descent_ = 0;
        mutable std::atomic<quint64> table_[kTable];
        mutable std::mutex slow_; // the font engine and others_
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
