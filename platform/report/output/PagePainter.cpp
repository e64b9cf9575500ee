/*
 * Draws one page with a QPainter in two passes: first rectangles, lines and pictures in the order
 * they are listed, then the text. The text pass places each string in its frame, cuts it to what
 * fits and gathers its glyphs in batches keyed by font and colour; each batch with glyphs is then
 * drawn as one glyph run. Plain strings go through the font cache one character at a time, the
 * others through the shaper, and both fill the same batches. The placement functions keep no
 * state, and PdfWriter calls placeText() too, so a change to its fitting rule shows in both
 * outputs.
 */
#include "platform/report/output/PagePainter.h"

#include "platform/report/model/FontCache.h"
#include "platform/report/model/SystemVariable.h"
#include "platform/report/model/TextShaper.h"

#include <QGlyphRun>
#include <QPainter>
#include <map>

namespace pendrec::report {

namespace {

// The two lists run in parallel: entry i of one belongs to entry i of the other, so append to both
// or to neither.
struct Batch {
    QList<quint32> glyphs;
    QList<QPointF> positions;
};

using Batches = std::map<std::pair<quint16, QRgb>, Batch>;

// Appends the glyphs of a text that needed shaping to the batches of their fonts: the same
// glyphs, fallback fonts and places as in the PDF.
void addShapedText(Batches& batches, const FontCache::Font& font, const QString& text,
                   const PageOp& op) {
    const auto shaped = TextShaper::shape(font.id(), text);
    double x = 0;
    const int n = PagePainter::placeShaped(*shaped, op, &x);
    // The frame's top plus the ascent of the requested font; glyphs from fallback fonts sit on
    // this same baseline.
    const double baseline = op.y + font.ascent();
    for (int i = 0; i < n; ++i) {
        const ShapedGlyph& g = shaped->glyphs[std::size_t(i)];
        // Keyed by the glyph's own font, since glyph ids mean nothing in another font.
        Batch& batch = batches[{g.font, op.color}];
        batch.glyphs.append(g.index);
        batch.positions.append(QPointF(x + g.x, baseline + g.y));
    }
}

// Appends the glyphs of one text to its batch; spaces only advance.
void addText(Batches& batches, const FontCache::Font& font, const QString& text, const PageOp& op) {
    if (!font.isPlain(text)) {
        addShapedText(batches, font, text, op);
        return;
    }
    Batch& batch = batches[{op.font, op.color}];
    double x = 0;
    const int n = PagePainter::placeText(font, text, op, &x);
    const double baseline = op.y + font.ascent();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const FontCache::Glyph& g = font.glyph(c);
        // A space leaves no glyph but still moves x, so the next word lands in the right place.
        if (c != QLatin1Char(' ')) {
            batch.glyphs.append(g.index);
            batch.positions.append(QPointF(x, baseline));
        }
        x += g.advance;
    }
}

} // namespace

int PagePainter::placeText(const FontCache::Font& font, QStringView text, const PageOp& op,
                           double* x) {
    *x = op.x;
    if (text.isEmpty())
        return 0;
    const double width = font.width(text);
    // The 0.01 point absorbs rounding, and a frame without width never cuts. For a frame at x 20,
    // 100 wide, a text of 60 starts at 60 when right-aligned and at 40 when centred.
    if (width <= op.w + 0.01 || op.w <= 0) {
        if (op.align == PageOp::AlignRight)
            *x = op.x + op.w - width;
        else if (op.align == PageOp::AlignCenter)
            *x = op.x + (op.w - width) / 2;
        return int(text.size());
    }
    const double right = op.w + 0.01;
    double w = 0;
    int n = 0;
    // With advances of 4 in a frame of 10 the sums are 4, 8 and 12, so two characters print.
    for (QChar c : text) {
        w += font.glyph(c).advance;
        if (w > right)
            break;
        ++n;
    }
    return n;
}

int PagePainter::placeShaped(const ShapedText& shaped, const PageOp& op, double* x) {
    *x = op.x;
    const int all = int(shaped.glyphs.size());
    if (shaped.width <= op.w + 0.01 || op.w <= 0) {
        if (op.align == PageOp::AlignRight)
            *x = op.x + op.w - shaped.width;
        else if (op.align == PageOp::AlignCenter)
            *x = op.x + (op.w - shaped.width) / 2;
        return all;
    }
    int n = 0;
    // Stops at the first glyph whose right edge passes the frame.
    while (n < all &&
           shaped.glyphs[std::size_t(n)].x + shaped.glyphs[std::size_t(n)].advance <= op.w + 0.01)
        ++n;
    return n;
}

QString PagePainter::pageText(const PageOp& op, int pageNumber, int pageCount) {
    // For a PageText operation op.text is the display format, not the words to print.
    SystemVariable sv(QString(), SystemVariable::Type(op.pageTextType));
    sv.setDisplayFormat(op.text);
    return sv.pageText(pageNumber, pageCount);
}

void PagePainter::paint(QPainter& painter, const Page& page, const std::vector<QImage>& images,
                        int pageCount) {
    FontCache& fonts = FontCache::instance();
    // Text goes on top of shapes, lines and pictures; shapes keep their own order.
    painter.save();
    for (const PageOp& op : page.ops) {
        switch (op.type) {
        case PageOp::Rect: {
            const QRectF r(op.x, op.y, op.w, op.h);
            if (qAlpha(op.fill) != 0)
                painter.fillRect(r, QColor::fromRgba(op.fill));
            // A pen width of zero means no outline; the empty brush keeps drawRect() from filling
            // the inside again.
            if (op.pen > 0) {
                painter.setPen(QPen(QColor::fromRgba(op.color), op.pen));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
            }
            break;
        }
        case PageOp::Line:
            painter.setPen(QPen(QColor::fromRgba(op.color), op.pen, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QPointF(op.x, op.y), QPointF(op.x + op.w, op.y + op.h));
            break;
        case PageOp::Image:
            if (op.image >= 0 && op.image < int(images.size()))
                painter.drawImage(QRectF(op.x, op.y, op.w, op.h), images[op.image]);
            break;
        default:
            break;
        }
    }
    Batches batches;
    for (const PageOp& op : page.ops) {
        if (op.type != PageOp::Text && op.type != PageOp::PageText)
            continue;
        const FontCache::Font& font = fonts.font(op.font);
        if (op.type == PageOp::Text)
            addText(batches, font, op.text, op);
        else
            addText(batches, font, pageText(op, page.number, pageCount), op);
    }
    // Batches come out by font number, then colour, not in the order of the operations.
    for (auto& [key, batch] : batches) {
        // A string of spaces, or one cut to nothing, still creates its batch.
        if (batch.glyphs.isEmpty())
            continue;
        QGlyphRun run;
        run.setRawFont(fonts.font(key.first).rawFont());
        run.setGlyphIndexes(batch.glyphs);
        run.setPositions(batch.positions);
        painter.setPen(QColor::fromRgba(key.second));
        // The positions are page coordinates already, hence the zero origin.
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    painter.restore();
}

} // namespace pendrec::report
