/*
 * Wraps a text to the memo's width and emits one text operation per line. prepare() must run
 * before text(), as it turns the field name into the index that text() reads. printHeight() and
 * layout() each wrap the same normalized text with the same font and width, so a stretched memo
 * reserves the height its lines take; a change to the wrapping in one has to be made in the other.
 */
#include "platform/report/model/Memo.h"

#include "platform/report/model/FontCache.h"
#include "platform/report/model/LayoutContext.h"
#include "platform/report/model/TextShaper.h"

namespace pendrec::report {

namespace {

// Longest prefix of text no wider than width (at least one character, so lines always advance).
int fittingChars(QStringView text, const FontCache::Font& font, double width) {
    if (!font.isPlain(text)) {
        // Shaped text: the longest prefix that fits, by halves, cut between whole characters.
        int fits = 0, tooLong = int(text.size()) + 1;
        // The prefix at fits is known to fit and the one at tooLong is not. Starting one past the
        // end lets the whole text be the answer.
        while (tooLong - fits > 1) {
            const int mid = (fits + tooLong) / 2;
            if (font.width(text.first(TextShaper::cutPoint(text, mid))) <= width)
                fits = mid;
            else
                tooLong = mid;
        }
        if (const int n = TextShaper::cutPoint(text, fits); n > 0)
            return n;
        // Not even one character fits: one whole character all the same, so lines advance.
        int first = 1;
        while (first < text.size() && TextShaper::cutPoint(text, first) == 0)
            ++first;
        return first;
    }
    // With advances of 5, 5 and 5 and a width of 12, the third character makes 15 and the result
    // is 2. The test on n accepts the first character even when it is too wide. Only an empty text
    // gives 0.
    double w = 0;
    int n = 0;
    for (QChar c : text) {
        w += font.glyph(c).advance;
        if (w > width && n > 0)
            break;
        ++n;
    }
    return n;
}

// Breaks text into lines no wider than width points: at spaces (a word longer than a line is
// cut where it overflows), or at any character.
QStringList wrapText(const QString& text, const FontCache::Font& font, double width,
                     Memo::Wrap wrap) {
    QStringList out;
    QString normalized = text;
    // Without this, the carriage return of a CR LF pair would stay at the end of its line and be
    // measured with it.
    normalized.remove(QLatin1Char('\r'));
    const QStringList paragraphs = normalized.split(QLatin1Char('\n'));
    for (const QString& para : paragraphs) {
        // An empty paragraph takes this branch for either kind of wrap: the loop body runs once
        // and adds one blank line, so blank lines in the text keep their height.
        if (wrap == Memo::Wrap::AnyCharacter || para.isEmpty()) {
            QStringView rest(para);
            do {
                const int n = fittingChars(rest, font, width);
                out << rest.left(n).toString();
                rest = rest.mid(n);
            } while (!rest.isEmpty());
            continue;
        }
        QString line;
        const QStringList words = para.split(QLatin1Char(' '));
        for (const QString& word : words) {
            // Two spaces in a row split into an empty word, which puts the second space back: "a",
            // then "a ", then "a  b".
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (font.width(candidate) <= width || candidate.isEmpty()) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                out << line;
            line = word;
            // A word of 25 equal characters with room for 10 gives two full lines and leaves 5 in
            // line, where the next word may join them. The size test ends the loop on a single
            // character wider than the memo.
            while (font.width(line) > width && line.size() > 1) {
                const int n = fittingChars(line, font, width);
                out << line.left(n);
                line = line.mid(n);
            }
        }
        out << line;
    }
    return out;
}

} // namespace

Memo::Memo(const QString& name, const QString& fieldName)
    : TextComponent(name), fieldName_(fieldName) {}

void Memo::prepare(LayoutContext& ctx) {
    // -1 makes text() use the memo's own lines; an unknown field name throws here, before any row
    // is laid out with it.
    fieldIndex_ = fieldName_.isEmpty() ? -1 : ctx.fieldIndex(fieldName_);
}

QString Memo::text(LayoutContext& ctx) const {
    if (fieldIndex_ >= 0)
        return ctx.value(fieldIndex_).toString();
    return lines_;
}

double Memo::printHeight(LayoutContext& ctx) {
    if (!stretch_)
        return height();
    const FontCache::Font& f = FontCache::instance().font(fontId());
    const QStringList lines =
        wrapText(TextShaper::normalized(text(ctx)), f, mmToPoints(width()), wrap_);
    // The memo grows but does not shrink: five lines of 11.17 points need about 19.7 mm, so a 10
    // mm frame becomes 19.7 and a 30 mm one stays 30.
    return std::max(height(), pointsToMm(f.lineHeight() * lines.size()));
}

void Memo::layout(LayoutContext& ctx, double bandLeft, double bandTop) {
    if (ctx.measuring())
        return;
    const quint16 font = fontId();
    const FontCache::Font& f = FontCache::instance().font(font);
    const QStringList lines =
        wrapText(TextShaper::normalized(text(ctx)), f, mmToPoints(width()), wrap_);
    const double lineHeight = f.lineHeight();
    // A fixed frame shows the lines that fit its height, but at least one even when it is lower
    // than a line.
    const double maxLines =
        stretch_ ? double(lines.size()) : std::max(1.0, mmToPoints(height()) / lineHeight);
    // Right is tested before centre, and any other alignment, justified included, prints as left.
    const auto align = (alignment() & Qt::AlignRight)     ? PageOp::AlignRight
                       : (alignment() & Qt::AlignHCenter) ? PageOp::AlignCenter
                                                          : PageOp::AlignLeft;
    const double x = mmToPoints(bandLeft + left());
    const double y = mmToPoints(bandTop + top());
    // The 0.01 absorbs rounding in the unit conversion: a frame of 2.995 lines prints 3, one of
    // 2.9 prints 2.
    for (int i = 0; i < lines.size() && i < int(maxLines + 0.01); ++i) {
        PageOp op;
        op.type = PageOp::Text;
        op.font = font;
        op.color = textColor().rgba();
        op.align = align;
        op.x = float(x);
        op.y = float(y + i * lineHeight);
        op.w = float(mmToPoints(width()));
        op.h = float(lineHeight);
        op.text = lines.at(i);
        ctx.addOp(std::move(op));
    }
}

} // namespace pendrec::report
