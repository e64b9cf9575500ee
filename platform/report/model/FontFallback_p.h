#pragma once

// Internal to platform/report/model: not part of the module's interface, may change without notice.

#include <QFont>
#include <QString>

namespace pendrec::report {

// The installed font that draws a character a report's font lacks, chosen as the desktop
// chooses it: fontconfig's order of fonts for the report font's family, weight and slant, the
// first that has the character. Only fonts the PDF writer can embed as they are drawn take part:
// TrueType outlines, the first face of their file, no colour bitmaps (a colour emoji font would
// print blank). Answers are kept for the life of the process.
class FontFallback {
public:
    // The font file, or an empty string when no installed font has the character.
    static QString fileFor(const QFont& font, char32_t c);
};

} // namespace pendrec::report
