#pragma once

// Internal to platform/report: not part of the module's interface, may change without notice.

#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

namespace pendrec::report {

// One glyph of a shaped text, in the order it is drawn, left to right.
struct ShapedGlyph {
    quint16 font = 0; // FontCache id: the text's font, or a fallback at the same size
    quint32 index = 0;
    float x = 0, y = 0; // origin from the text's start on its baseline, points (y down)
    float advance = 0;  // points
    // The characters of the text this glyph stands for; the first glyph of a cluster holds them
    // (a ligature holds several), the others of the cluster none.
    int textFrom = 0, textLength = 0;
    bool missing = false; // no installed font has the character: a stand-in glyph
};

struct ShapedText {
    std::vector<ShapedGlyph> glyphs;
    double width = 0;         // points
    bool rightToLeft = false; // some of it runs right to left
};

// Lays out a text that FontCache's tables cannot draw alone, the way desktops do: each
// character in the report's font when it has it, else in the fallback font fontconfig names for
// it; runs of one font and direction shaped by HarfBuzz (marks placed on their base, Arabic
// joined, ligatures); right-to-left runs in their visual order by the Unicode bidi algorithm
// (fribidi), the paragraph's direction taken from its first strong character. A character no
// installed font has is drawn as a white square (U+25A1) that stands for it. Results of recent
// texts are kept.
class TextShaper {
public:
    static std::shared_ptr<const ShapedText> shape(quint16 fontId, const QString& text);

    // The text in Unicode normalization form C (composed accents need no fallback and match what
    // a user types); a text of characters below the combining marks is returned as it is.
    static QString normalized(const QString& text);

    // The largest n <= at where text can be cut without splitting a character from its marks,
    // joiners or surrogate half.
    static int cutPoint(QStringView text, int at);
};

} // namespace pendrec::report
