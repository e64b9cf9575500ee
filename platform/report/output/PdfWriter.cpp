/*
 * Writes a PDF file while pages are still being laid out, holding only a few of them in memory.
 * open() creates a part file beside the target; addPage() turns a page into a content stream, has
 * a worker thread deflate it and queues it, and the queue is written in page order. Objects get
 * their number from newObject() and their place in the file later, so they can refer to objects
 * still to come; offsets_ remembers where each one began. Text marks the glyphs it uses, which is
 * why close() writes the fonts after the last text, then the shared objects and the
 * cross-reference table, and finally renames the part.
 */
#include "platform/report/output/PdfWriter.h"

#include "platform/report/model/FontCache.h"
#include "platform/report/model/LayoutContext.h"
#include "platform/report/model/Units.h"
#include "platform/report/output/PagePainter.h"
#include "platform/report/output/PartFile_p.h"
#include "platform/report/pipeline/ReportError.h"

#include <QDateTime>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QRawFont>
#include <QThreadPool>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <hb-subset.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace pendrec::report {

// One embedded face, shared by the font ids that differ only in size. appendText() fills `used` as
// glyphs are shown; writeFonts() reads it for the subset, the widths and the character map.
struct PdfWriter::FontRes {
    int index = 0;
    int fontObject = 0; // the Type0 font, written at close()
    QRawFont raw;
    QByteArray baseName;
    bool italic = false;
    struct Used {
        int width = 0; // 1/1000 em
        // The first character shown with this glyph; copying or searching text in a viewer relies
        // on it.
        char16_t character = 0;
        bool used = false;
    };
    std::vector<Used> used; // by glyph id
};

namespace {

constexpr qint64 kFlushBytes = 1 << 18;
// Pages laid out ahead of the one being written: enough to keep the deflating thread busy,
// few enough to keep memory flat.
constexpr std::size_t kQueuedPages = 8;

// Coordinates with two decimals, trailing zeros dropped: short streams deflate faster. Written
// for std::string (page streams, appended to by the million) and QByteArray alike.
template <class Out> void appendNum(Out& out, double v) {
    // Works in whole hundredths, so the result has no exponent and does not depend on the locale.
    // 12.05 becomes 1205, split into 12 and 05, and prints as "12.05"; 12.5 drops its last zero;
    // -0.004 rounds to 0 and prints without a sign.
    long long c = std::llround(v * 100.0);
    char buf[32];
    int n = 0;
    const int fp = int(c < 0 ? -c % 100 : c % 100);
    long long ip = (c < 0 ? -c : c) / 100;
    char digits[24];
    int d = 0;
    do {
        digits[d++] = char('0' + ip % 10);
        ip /= 10;
    } while (ip > 0);
    if (c < 0)
        buf[n++] = '-';
    // The digits were produced last first, so they are copied backwards.
    while (d > 0)
        buf[n++] = digits[--d];
    if (fp != 0) {
        buf[n++] = '.';
        buf[n++] = char('0' + fp / 10);
        if (fp % 10)
            buf[n++] = char('0' + fp % 10);
    }
    out.append(buf, n);
}

// Scales each channel to 0..1, so 128 prints as "0.5". The operator selects what is coloured: "rg"
// for fills and text, "RG" for strokes. Alpha is not written.
template <class Out> void appendColor(Out& out, QRgb c, const char* op) {
    appendNum(out, qRed(c) / 255.0);
    out.push_back(' ');
    appendNum(out, qGreen(c) / 255.0);
    out.push_back(' ');
    appendNum(out, qBlue(c) / 255.0);
    out.push_back(' ');
    out.append(op);
    out.push_back('\n');
}

template <class Out> void appendHex4(Out& out, quint32 v) {
    static const char hex[] = "0123456789ABCDEF";
    // The buffer has no terminating zero, so its length is passed along. Only the low 16 bits of v
    // are used.
    const char buf[4] = {hex[(v >> 12) & 15], hex[(v >> 8) & 15], hex[(v >> 4) & 15], hex[v & 15]};
    out.append(buf, 4);
}

// A glyph id as two bytes of a literal string. The delimiters and the backslash are escaped, and
// so is a carriage return, which a reader would turn into a line feed.
void appendGlyphBytes(std::string& out, quint32 glyph) {
    // High byte first, as the Identity-H encoding reads two-byte codes. Glyph 0x0128 gives the
    // bytes 01 and 28; the second is an opening parenthesis and gets a backslash.
    for (const char b : {char((glyph >> 8) & 0xff), char(glyph & 0xff)}) {
        if (b == '(' || b == ')' || b == '\\')
            out += '\\';
        if (b == '\r')
            out += "\\r";
        else
            out += b;
    }
}

QByteArray deflate(const QByteArray& data, int level) {
    // qCompress prefixes the zlib stream with its length; FlateDecode wants the stream alone.
    return qCompress(data, level).mid(4);
}

// A text string: a literal in PDFDocEncoding when every character has the same code there as
// in Latin-1 (one byte each, a quarter of the hex UTF-16 form, which matters for thousands of
// bookmarks), else hex UTF-16 with its byte order mark.
void appendPdfString(QByteArray& out, const QString& s) {
    const bool docEncoding = std::all_of(s.begin(), s.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x20 && u < 0x7f) || (u > 0xa0 && u <= 0xff && u != 0xad);
    });
    // One character outside the shared range switches the whole string: U+03A9 alone gives
    // <FEFF03A9>.
    if (!docEncoding) {
        out += "<FEFF";
        for (QChar c : s)
            appendHex4(out, c.unicode());
        out += '>';
        return;
    }
    out += '(';
    for (QChar c : s) {
        const char b = char(c.unicode());
        if (b == '(' || b == ')' || b == '\\')
            out += '\\';
        out += b;
    }
    out += ')';
}

QByteArray pdfString(const QString& s) {
    QByteArray out;
    appendPdfString(out, s);
    return out;
}

// A TrueType file rebuilt from the tables of a loaded font (the file itself is not reachable
// through Qt).
QByteArray trueTypeFile(const QRawFont& raw) {
    // In ascending byte order, capitals first, because the table directory has to be sorted by
    // tag; keep that order when adding one. Tags are four bytes long, hence the space in "cvt ".
    static const char* const kTags[] = {"OS/2", "cmap", "cvt ", "fpgm", "glyf", "head", "hhea",
                                        "hmtx", "loca", "maxp", "name", "post", "prep"};
    std::vector<std::pair<const char*, QByteArray>> tables;
    for (const char* tag : kTags) {
        QByteArray t = raw.fontTable(tag);
        if (!t.isEmpty())
            tables.push_back({tag, std::move(t)});
    }
    const int n = int(tables.size());
    // Finds the largest power of two not above the table count, for the directory's search fields.
    // With 13 tables it is 8, giving 128, 3 and 80.
    int pow2 = 1, log2 = 0;
    while (pow2 * 2 <= n) {
        pow2 *= 2;
        ++log2;
    }
    // Header and directory are reserved in full first, so the size of `out` is the offset of the
    // next table appended.
    QByteArray out(12 + 16 * n, '\0');
    // Both helpers ask for out.data() on each call, because appending a table may move the buffer.
    auto put16 = [&](int at, quint16 v) { qToBigEndian(v, out.data() + at); };
    auto put32 = [&](int at, quint32 v) { qToBigEndian(v, out.data() + at); };
    put32(0, 0x00010000);
    put16(4, quint16(n));
    put16(6, quint16(pow2 * 16));
    put16(8, quint16(log2));
    put16(10, quint16(n * 16 - pow2 * 16));
    for (int i = 0; i < n; ++i) {
        QByteArray data = tables[i].second;
        const quint32 length = quint32(data.size());
        // Tables start on four-byte boundaries and the checksum runs over the padded data, while
        // the directory keeps the true length: 5 bytes are stored as 8, summed as two words and
        // listed as 5.
        while (data.size() % 4)
            data += '\0';
        quint32 sum = 0;
        for (int k = 0; k < data.size(); k += 4)
            sum += qFromBigEndian<quint32>(data.constData() + k);
        const int dir = 12 + 16 * i;
        memcpy(out.data() + dir, tables[i].first, 4);
        put32(dir + 4, sum);
        put32(dir + 8, quint32(out.size()));
        put32(dir + 12, length);
        out += data;
    }
    return out;
}

// The glyphs a document uses, cut out of the whole font by HarfBuzz's subsetter. Glyph ids are
// kept (the page streams already name them, and CIDToGIDMap stays Identity); unused ones become
// empty outlines. Hinting and names go too: viewers scale the outlines themselves. Empty on
// failure, so the caller can fall back to the whole file.
QByteArray subsetFont(const QByteArray& ttf, const std::vector<quint32>& glyphs,
                      const std::vector<char16_t>& characters) {
    // The blob points into `ttf` without copying it, so `ttf` has to outlive the face.
    hb_blob_t* blob = hb_blob_create(ttf.constData(), unsigned(ttf.size()), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    // The face holds its own reference, so ours can be dropped here.
    hb_blob_destroy(blob);
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    QByteArray out;
    if (input) {
        hb_set_t* glyphSet = hb_subset_input_glyph_set(input);
        for (quint32 g : glyphs)
            hb_set_add(glyphSet, g);
        // Listing the characters as well keeps their entries in the font's own cmap table.
        hb_set_t* unicodes = hb_subset_input_unicode_set(input);
        for (char16_t c : characters)
            hb_set_add(unicodes, c);
        hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
        // Names (copyright, version) are not read from a font embedded in a PDF.
        hb_set_clear(hb_subset_input_set(input, HB_SUBSET_SETS_NAME_ID));
        if (hb_face_t* sub = hb_subset_or_fail(face, input)) {
            hb_blob_t* result = hb_face_reference_blob(sub);
            unsigned length = 0;
            const char* data = hb_blob_get_data(result, &length);
            // A deep copy, since the blob that owns the data is released next.
            out = QByteArray(data, qsizetype(length));
            hb_blob_destroy(result);
            hb_face_destroy(sub);
        }
        hb_subset_input_destroy(input);
    }
    hb_face_destroy(face);
    return out;
}

// The six capital letters that name a subset font ("AAAAAB+DejaVuSans"), different per face.
QByteArray subsetTag(int index) {
    // The index in base 26 with A as zero, last letter lowest: 1 gives AAAAAB, 27 gives AAAABB.
    QByteArray tag(6, 'A');
    for (int i = 5; i >= 0 && index > 0; --i, index /= 26)
        tag[i] = char('A' + index % 26);
    return tag + '+';
}

} // namespace

PdfWriter::PdfWriter(const QString& fileName)
    : fileName_(fileName), deflater_(std::make_unique<QThreadPool>()) {
    // A single thread takes the pages in the order they were queued, so the one the writer waits
    // for is the first to be finished.
    deflater_->setMaxThreadCount(1);
}

// close() resets fd_ before the rename, so a finished file is not touched here.
PdfWriter::~PdfWriter() {
    // A run that failed part-way leaves no half-written file behind.
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.constData());
    }
}

void PdfWriter::fail(int error) const {
    fail(QString::fromLocal8Bit(std::strerror(error)));
}

void PdfWriter::fail(const QString& why) const {
    throw ReportError("Cannot write " + fileName_.toStdString() + ": " + why.toStdString());
}

void PdfWriter::flushBuffer() {
    // Written with the system calls themselves, so that a full disk or a size limit is reported
    // with the system's own reason.
    const char* p = buffer_.constData();
    // write() may take fewer bytes than offered, so the loop goes on from where it stopped; a call
    // interrupted by a signal is repeated.
    qsizetype left = buffer_.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        p += n;
        left -= n;
    }
    buffer_.clear();
}

void PdfWriter::setPageSize(double widthMm, double heightMm) {
    // A standard paper gets its customary size in whole points (A4 is 595 x 842), the size the
    // printer device gives it too; any other size is kept as it is.
    const QPageSize standard(QSizeF(std::min(widthMm, heightMm), std::max(widthMm, heightMm)),
                             QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    if (standard.id() != QPageSize::Custom) {
        // The lookup was made with the short side first, so a landscape page swaps the sides back:
        // 297 x 210 mm becomes 842 x 595 points.
        const QSize pt = standard.sizePoints();
        widthPt_ = widthMm > heightMm ? pt.height() : pt.width();
        heightPt_ = widthMm > heightMm ? pt.width() : pt.height();
        return;
    }
    widthPt_ = mmToPoints(widthMm);
    heightPt_ = mmToPoints(heightMm);
}

// The number is the index into offsets_; -1 stands there until the object is written. close()
// prints these offsets as they are, so each number handed out needs a body before the
// cross-reference table.
int PdfWriter::newObject() {
    offsets_.push_back(-1);
    return int(offsets_.size()) - 1;
}

void PdfWriter::write(const QByteArray& bytes) {
    buffer_ += bytes;
    // Counts the bytes accepted, not those flushed, so object offsets are right while data still
    // waits in the buffer.
    pos_ += bytes.size();
    if (buffer_.size() >= kFlushBytes)
        flushBuffer();
}

// Records the offset and opens the object; the caller ends it with "endobj" before another one is
// begun.
void PdfWriter::beginObject(int num) {
    offsets_[num] = pos_;
    write(QByteArray::number(num) + " 0 obj\n");
}

void PdfWriter::writeStream(int num, const QByteArray& dict, const QByteArray& data,
                            bool compress) {
    writeStreamObject(num, dict, compress ? deflate(data, 1) : data, compress);
}

// Expects a body that is already deflated when `compressed` is set. /Length counts the stored
// bytes, without the line break before "endstream".
void PdfWriter::writeStreamObject(int num, const QByteArray& dict, const QByteArray& body,
                                  bool compressed) {
    beginObject(num);
    write("<<" + dict + (compressed ? " /Filter /FlateDecode" : "") + " /Length " +
          QByteArray::number(body.size()) + ">>\nstream\n");
    write(body);
    write("\nendstream\nendobj\n");
}

// Writes pages from the front until `keep` are left; zero drains the queue. The get() waits for
// the worker when the page is not deflated yet, and rethrows what the job threw.
void PdfWriter::writeQueuedPages(std::size_t keep) {
    while (queued_.size() > keep) {
        // A reference into the queue, valid only until pop_front().
        QueuedPage& q = queued_.front();
        writeStreamObject(q.contents, QByteArray(), q.body.get(), true);
        beginObject(q.page);
        write(q.pageObject);
        queued_.pop_front();
    }
}

void PdfWriter::open() {
    const QByteArray target = QFile::encodeName(fileName_);
    // The rename would replace a read-only file as well: refused before any page is made.
    if (const QString refusal = PartFile::refusal(target); !refusal.isEmpty())
        fail(refusal);
    PartFile::removeStale(target);
    temporary_ = PartFile::nameFor(target);
    // O_EXCL refuses a name that already exists, so no other file is overwritten.
    fd_ = ::open(temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0)
        fail(errno);
    // The second line is a comment of bytes above 127, which tells transfer programs that the file
    // is binary.
    write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    // Reserved now because every page names the page tree and the resources, which are written
    // only in close().
    catalogNum_ = newObject();
    pagesNum_ = newObject();
    resourcesNum_ = newObject();
    infoNum_ = newObject();
}

// Looks up the font id first, then the face. Ids that differ only in size reach the same FontRes,
// so the face is embedded once.
PdfWriter::FontRes& PdfWriter::fontFor(std::uint16_t fontId) {
    if (fontId < fontById_.size() && fontById_[fontId])
        return *fontById_[fontId];
    const FontCache::Font& f = FontCache::instance().font(fontId);
    const QRawFont& raw = f.rawFont();
    const QString key = raw.familyName() + QLatin1Char('|') + raw.styleName() + QLatin1Char('|') +
                        QString::number(int(raw.weight())) + QLatin1Char('|') +
                        QString::number(int(raw.style()));
    auto& slot = faces_[key];
    if (!slot) {
        slot = std::make_unique<FontRes>();
        // The new slot is already counted in faces_, so the first face gets index 0.
        slot->index = int(faces_.size()) - 1;
        slot->fontObject = newObject();
        slot->raw = raw;
        slot->italic = raw.style() != QFont::StyleNormal;
        // A space would end a PDF name, so they are dropped: "DejaVu Sans" with style "Bold"
        // becomes "DejaVuSans-Bold".
        QByteArray name = (raw.familyName() + QLatin1Char('-') + raw.styleName()).toLatin1();
        name.replace(' ', "");
        slot->baseName = name;
    }
    if (fontById_.size() <= fontId)
        fontById_.resize(fontId + 1, nullptr);
    // A plain pointer; faces_ owns the object on the heap, so it stays valid as the map grows.
    fontById_[fontId] = slot.get();
    return *slot;
}

// Returns the number used in the /Im name. An image with a known cache key is not written again,
// so a logo repeated on many pages is stored once.
int PdfWriter::imageObject(const QImage& image) {
    const auto it = images_.constFind(image.cacheKey());
    if (it != images_.constEnd())
        return it->index;
    QImage rgb = image;
    if (rgb.hasAlphaChannel()) {
        // The image object carries no transparency mask, so transparent parts are blended onto
        // white here.
        QImage flat(rgb.size(), QImage::Format_RGB888);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, rgb);
        p.end();
        rgb = flat;
    } else {
        rgb = rgb.convertToFormat(QImage::Format_RGB888);
    }
    QByteArray pixels;
    pixels.reserve(rgb.width() * rgb.height() * 3);
    for (int y = 0; y < rgb.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    ImageRes res;
    res.object = newObject();
    res.index = int(images_.size());
    writeStream(res.object,
                "/Type /XObject /Subtype /Image /Width " + QByteArray::number(rgb.width()) +
                    " /Height " + QByteArray::number(rgb.height()) +
                    " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                pixels, true);
    // Stored under the key of the image passed in; the converted copy has a different one.
    images_.insert(image.cacheKey(), res);
    return res.index;
}

// Appends the texts as one text object, or nothing when none prints. Font and colour are written
// only when they change, and both start out unset, because the shapes before may have left another
// fill colour.
void PdfWriter::appendText(std::string& s, const std::vector<PageOp>& ops, int pageNumber,
                           int pageCount) {
    const double H = heightPt_;
    FontCache& fonts = FontCache::instance();
    bool inText = false;
    const FontRes* curFace = nullptr;
    double curSize = -1;
    QRgb curColor = 0;
    bool colorSet = false;
    for (const PageOp& op : ops) {
        // Without a page count, page texts cannot be worded yet; addPage() sets them aside.
        if (op.type != PageOp::Text && (op.type != PageOp::PageText || pageCount <= 0))
            continue;
        // Needs a name of its own, since `text` below may refer to it.
        const QString pageText = op.type == PageOp::PageText
                                     ? PagePainter::pageText(op, pageNumber, pageCount)
                                     : QString();
        const QString& text = op.type == PageOp::Text ? op.text : pageText;
        if (text.isEmpty())
            continue;
        const FontCache::Font& font = fonts.font(op.font);
        double x = 0;
        const int n = PagePainter::placeText(font, text, op, &x);
        if (n == 0)
            continue;
        if (!inText) {
            s += "BT\n";
            inText = true;
        }
        FontRes& face = fontFor(op.font);
        // A font sized in pixels reports no point size; 8 stands in for it.
        const double size = font.font().pointSizeF() > 0 ? font.font().pointSizeF() : 8.0;
        if (&face != curFace || size != curSize) {
            s += "/F" + std::to_string(face.index) + ' ';
            appendNum(s, size);
            s += " Tf\n";
            curFace = &face;
            curSize = size;
        }
        if (!colorSet || op.color != curColor) {
            appendColor(s, op.color, "rg");
            curColor = op.color;
            colorSet = true;
        }
        // Tm places each string absolutely, independent of the one before. PDF measures upwards
        // from the bottom edge: on a page 842 high, a text at 100 with an ascent of 10 gets 732.
        s += "1 0 0 1 ";
        appendNum(s, x);
        s += ' ';
        appendNum(s, H - (op.y + font.ascent()));
        // The two bytes of each glyph id in a literal string: half the size of hex digits.
        s += " Tm (";
        for (int i = 0; i < n; ++i) {
            const QChar c = text.at(i);
            const FontCache::Glyph& g = font.glyph(c);
            appendGlyphBytes(s, g.index);
            // Grows to at least 256 entries, which spares small steps; glyph 300 makes it 301.
            if (g.index >= face.used.size())
                face.used.resize(std::max<std::size_t>(g.index + 1, 256));
            FontRes::Used& u = face.used[g.index];
            // Only the first use is recorded. An advance of 5.5 at size 10 is stored as 550.
            if (!u.used)
                u = {int(std::lround(g.advance / size * 1000.0)), c.unicode(), true};
        }
        s += ") Tj\n";
    }
    if (inText)
        s += "ET\n";
}

void PdfWriter::writePendingPageTexts() {
    // By now each page has been added, so this is the final count.
    const int count = int(pageObjects_.size());
    for (const PendingPageText& p : pendingPageTexts_) {
        std::string s;
        appendText(s, p.ops, p.pageNumber, count);
        // Nothing to deflate when every text was cut away: FlateDecode wants a zlib stream.
        writeStream(p.object, QByteArray(), QByteArray::fromStdString(s), !s.empty());
    }
    pendingPageTexts_.clear();
}

void PdfWriter::addPage(const Page& page, const std::vector<QImage>& images, int pageCount) {
    std::string s;
    s.reserve(65536);
    const double H = heightPt_;
    // Shapes, lines and pictures first; text on top, in one text object. Colours and pen widths
    // are set only when they change: a page of group footers draws the same line many times.
    QRgb fill = 0, stroke = 0;
    // A negative width means that no stroke has been set up yet; the fill needs its own flag
    // because every colour value is possible.
    double pen = -1;
    bool fillSet = false;
    // The first stroke also sets flat line ends and writes its colour in any case; later ones
    // write only what differs.
    auto setStroke = [&](const PageOp& op) {
        if (pen < 0)
            s += "0 J\n";
        if (pen < 0 || op.color != stroke) {
            appendColor(s, op.color, "RG");
            stroke = op.color;
        }
        if (op.pen != pen) {
            appendNum(s, op.pen);
            s += " w\n";
            pen = op.pen;
        }
    };
    for (const PageOp& op : page.ops) {
        switch (op.type) {
        case PageOp::Rect: {
            if (qAlpha(op.fill) != 0) {
                if (!fillSet || op.fill != fill) {
                    appendColor(s, op.fill, "rg");
                    fill = op.fill;
                    fillSet = true;
                }
                // "re" takes the lower left corner: on a page 842 high, a rectangle at 100 that is
                // 50 high starts at 692.
                appendNum(s, op.x), s += ' ', appendNum(s, H - op.y - op.h), s += ' ';
                appendNum(s, op.w), s += ' ', appendNum(s, op.h), s += " re f\n";
            }
            if (op.pen > 0) {
                setStroke(op);
                // Filling has used up the path, so the outline states the rectangle again.
                appendNum(s, op.x), s += ' ', appendNum(s, H - op.y - op.h), s += ' ';
                appendNum(s, op.w), s += ' ', appendNum(s, op.h), s += " re S\n";
            }
            break;
        }
        case PageOp::Line:
            setStroke(op);
            appendNum(s, op.x), s += ' ', appendNum(s, H - op.y), s += " m ";
            appendNum(s, op.x + op.w), s += ' ', appendNum(s, H - op.y - op.h), s += " l S\n";
            break;
        case PageOp::Image:
            if (op.image >= 0 && op.image < int(images.size())) {
                // May write the image object straight to the file. That works because the page is
                // still only a string here and no object is open.
                const int idx = imageObject(images[op.image]);
                s += "q ";
                // An image fills a unit square, so the matrix scales it to the frame; q and Q keep
                // that matrix from the operations after it.
                appendNum(s, op.w), s += " 0 0 ", appendNum(s, op.h), s += ' ';
                appendNum(s, op.x), s += ' ', appendNum(s, H - op.y - op.h);
                s += " cm /Im" + std::to_string(idx) + " Do Q\n";
            }
            break;
        default:
            break;
        }
    }
    appendText(s, page.ops, page.number, pageCount);

    int pageTexts = 0;
    // With the total unknown, the page texts are copied and get a content stream of their own,
    // whose number the page names now and whose content follows in close().
    if (pageCount <= 0) {
        PendingPageText pending;
        pending.pageNumber = page.number;
        for (const PageOp& op : page.ops)
            if (op.type == PageOp::PageText)
                pending.ops.push_back(op);
        if (!pending.ops.empty()) {
            pending.object = pageTexts = newObject();
            pendingPageTexts_.push_back(std::move(pending));
        }
    }

    const int contents = newObject();
    int pageNum = 0;
    // pageObjectNumber() may have promised a number for this page before it was made. It has to be
    // used here and taken off the list, or close() would write a null object under the same
    // number.
    if (const auto reserved = reservedPageObjects_.find(int(pageObjects_.size()) + 1);
        reserved != reservedPageObjects_.end()) {
        pageNum = reserved->second;
        reservedPageObjects_.erase(reserved);
    } else {
        pageNum = newObject();
    }
    QByteArray dict =
        "<</Type /Page /Parent " + QByteArray::number(pagesNum_) + " 0 R /MediaBox [0 0 ";
    appendNum(dict, widthPt_);
    dict += ' ';
    appendNum(dict, heightPt_);
    dict += "] /Resources " + QByteArray::number(resourcesNum_) + " 0 R /Contents ";
    // Streams in an array are read as one, so the page texts come on top: "[12 0 R 13 0 R]".
    if (pageTexts > 0)
        dict +=
            '[' + QByteArray::number(contents) + " 0 R " + QByteArray::number(pageTexts) + " 0 R]";
    else
        dict += QByteArray::number(contents) + " 0 R";
    dict += writeLinks(page, pageNum);
    dict += ">>\nendobj\n";
    pageObjects_.push_back(pageNum);

    QueuedPage q;
    q.contents = contents;
    q.page = pageNum;
    q.pageObject = std::move(dict);
    // A packaged_task can only be moved, while the pool takes a copyable callable, hence the
    // shared pointer. The job owns its copy of the data and touches no member of the writer.
    auto job = std::make_shared<std::packaged_task<QByteArray()>>(
        [data = QByteArray::fromStdString(s)] { return deflate(data, 1); });
    q.body = job->get_future();
    deflater_->start([job] { (*job)(); });
    queued_.push_back(std::move(q));
    // Up to eight pages stay queued; adding a ninth writes the oldest, waiting for it if need be.
    writeQueuedPages(kQueuedPages);
}

void PdfWriter::pageDone(const Page& page, LayoutContext& ctx) {
    addPage(page, ctx.images(), ctx.pageCount());
}

void PdfWriter::writeFonts() {
    for (auto& [key, face] : faces_) {
        const QRawFont& raw = face->raw;
        std::vector<quint32> glyphs;
        std::vector<char16_t> characters;
        // Runs by glyph id, so both lists come out in glyph order.
        for (quint32 gid = 0; gid < face->used.size(); ++gid)
            if (face->used[gid].used) {
                glyphs.push_back(gid);
                characters.push_back(face->used[gid].character);
            }
        const QByteArray whole = trueTypeFile(raw);
        const QByteArray subset = subsetFont(whole, glyphs, characters);
        // If the subsetter fails, the whole font is embedded, and its name goes without the subset
        // tag.
        const QByteArray& ttf = subset.isEmpty() ? whole : subset;
        const QByteArray fontName =
            (subset.isEmpty() ? QByteArray() : subsetTag(face->index)) + face->baseName;
        const QByteArray head = raw.fontTable("head");
        // Units per em, at byte 18 of the "head" table; 2048 is assumed when the table is too
        // short.
        const int upem = head.size() >= 54 ? qFromBigEndian<quint16>(head.constData() + 18) : 2048;
        auto headI16 = [&](int at) {
            return head.size() >= at + 2 ? int(qFromBigEndian<qint16>(head.constData() + at)) : 0;
        };
        // Converts font units to thousandths of an em: 1024 at 2048 units per em gives 500.
        auto scale = [&](int v) { return QByteArray::number(v * 1000 / std::max(1, upem)); };
        // Ascent and descent come in pixels at the size of the loaded font; dividing by that size
        // makes them independent of it.
        const double px = raw.pixelSize() > 0 ? raw.pixelSize() : 1.0;

        const int fileNum = newObject();
        QByteArray fileData = deflate(ttf, 6);
        beginObject(fileNum);
        // /Length1 is the size of the font before deflating, /Length the size stored.
        write("<</Length " + QByteArray::number(fileData.size()) + " /Length1 " +
              QByteArray::number(ttf.size()) + " /Filter /FlateDecode>>\nstream\n");
        write(fileData);
        write("\nendstream\nendobj\n");

        const int descNum = newObject();
        beginObject(descNum);
        write("<</Type /FontDescriptor /FontName /" + fontName + " /Flags " +
              QByteArray::number(face->italic ? 96 : 32) + " /FontBBox [" + scale(headI16(36)) +
              ' ' + scale(headI16(38)) + ' ' + scale(headI16(40)) + ' ' + scale(headI16(42)) +
              "] /ItalicAngle " + (face->italic ? "-12" : "0") + " /Ascent " +
              QByteArray::number(qRound(raw.ascent() / px * 1000)) + " /Descent -" +
              QByteArray::number(qRound(raw.descent() / px * 1000)) + " /CapHeight " +
              QByteArray::number(qRound(raw.ascent() / px * 1000)) + " /StemV 80 /FontFile2 " +
              QByteArray::number(fileNum) + " 0 R>>\nendobj\n");

        QByteArray widths = "[";
        QByteArray cmap;
        int entries = 0;
        QByteArray bf;
        // Builds the widths and the character map in one pass. Glyph 36 with width 722 showing "A"
        // adds "36 [722]" to the widths and "<0024> <0041>" to the map.
        for (quint32 gid = 0; gid < face->used.size(); ++gid) {
            const FontRes::Used& u = face->used[gid];
            if (!u.used)
                continue;
            widths += QByteArray::number(gid) + " [" + QByteArray::number(u.width) + "] ";
            bf += '<';
            appendHex4(bf, gid);
            bf += "> <";
            appendHex4(bf, u.character);
            bf += ">\n";
            // A bfchar block may hold at most 100 entries, so 250 glyphs give blocks of 100, 100
            // and 50.
            if (++entries == 100) {
                cmap += "100 beginbfchar\n" + bf + "endbfchar\n";
                bf.clear();
                entries = 0;
            }
        }
        if (entries > 0)
            cmap += QByteArray::number(entries) + " beginbfchar\n" + bf + "endbfchar\n";
        widths += "]";

        const int cidNum = newObject();
        beginObject(cidNum);
        write("<</Type /Font /Subtype /CIDFontType2 /BaseFont /" + fontName +
              " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>>"
              " /FontDescriptor " +
              QByteArray::number(descNum) + " 0 R /CIDToGIDMap /Identity /W " + widths +
              ">>\nendobj\n");

        const int toUnicode = newObject();
        writeStream(toUnicode, QByteArray(),
                    "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n" +
                        cmap + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n",
                    true);

        // Written under the number reserved in fontFor(), now that the objects it refers to have
        // theirs.
        beginObject(face->fontObject);
        write("<</Type /Font /Subtype /Type0 /BaseFont /" + fontName +
              " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(cidNum) +
              " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R>>\nendobj\n");
    }
}

// The object number of a page counted from 1; smaller values mean the first page. A page not made
// yet gets a number reserved, and asking again returns the same one.
int PdfWriter::pageObjectNumber(int page) {
    page = std::max(page, 1);
    if (page <= int(pageObjects_.size()))
        return pageObjects_[page - 1];
    int& reserved = reservedPageObjects_[page];
    if (reserved == 0)
        reserved = newObject();
    return reserved;
}

// Takes the nodes in reading order, parents before children. openOutline_ holds the path down to
// the latest node, and an item is written only once its next sibling or the end of its parent is
// known, so memory grows with depth, not length. For levels 1, 2, 2, 1 the first 2 is written when
// the second arrives; the last 1 closes the second 2 and the first 1, and both are then written.
bool PdfWriter::outlineNode(const OutlineNode& node) {
    // Nodes without a level are not bookmarks and are skipped.
    if (node.level <= 0)
        return true;
    if (outlinesNum_ == 0) {
        outlinesNum_ = newObject();
        outlineRoot_.item.object = outlinesNum_;
    }
    while (!openOutline_.empty() && openOutline_.back().item.level >= node.level)
        closeOutlineItem();
    // May refer into openOutline_, so it must not be used after the push_back() below.
    OpenOutlineItem& parent = openOutline_.empty() ? outlineRoot_ : openOutline_.back();
    OutlineItem item;
    item.level = node.level;
    item.object = newObject();
    item.parent = parent.item.object;
    // The sibling closed before this node now learns its /Next, the last thing it lacked.
    if (parent.lastChild) {
        item.prev = parent.lastChild->object;
        parent.lastChild->next = item.object;
        writeOutlineItem(*parent.lastChild);
        parent.lastChild.reset();
    }
    if (parent.item.first == 0)
        parent.item.first = item.object;
    parent.item.last = item.object;
    ++parent.item.count;
    appendPdfString(item.title, node.title);
    item.pageObject = pageObjectNumber(node.page);
    // Turned into a height above the bottom edge: a node at the top of the page gets the full page
    // height.
    item.top = heightPt_ - mmToPoints(node.top);
    openOutline_.push_back({std::move(item), std::nullopt});
    return true;
}

// Closes the deepest open item. Its last child has no next sibling and can be written; the item
// itself waits as its parent's last child, a slot that outlineNode() emptied when the item was
// opened.
void PdfWriter::closeOutlineItem() {
    OpenOutlineItem top = std::move(openOutline_.back());
    openOutline_.pop_back();
    if (top.lastChild)
        writeOutlineItem(*top.lastChild);
    OpenOutlineItem& parent = openOutline_.empty() ? outlineRoot_ : openOutline_.back();
    parent.lastChild = std::move(top.item);
}

void PdfWriter::writeOutlineItem(const OutlineItem& item) {
    QByteArray d;
    // Object number 0 stands for none, so the optional keys below are left out when it is.
    auto ref = [&d](const char* key, int num) {
        d += key;
        d += QByteArray::number(num);
        d += " 0 R";
    };
    d += QByteArray::number(item.object);
    d += " 0 obj\n<</Title ";
    d += item.title;
    ref(" /Parent ", item.parent);
    if (item.prev)
        ref(" /Prev ", item.prev);
    if (item.next)
        ref(" /Next ", item.next);
    if (item.first) {
        ref(" /First ", item.first);
        ref(" /Last ", item.last);
        // A negative count shows the item folded; the number is that of its direct children.
        d += " /Count -";
        d += QByteArray::number(item.count);
    }
    ref(" /Dest [", item.pageObject);
    d += " /XYZ 0 ";
    appendNum(d, item.top);
    // The null leaves the viewer's zoom as it is.
    d += " null]>>\nendobj\n";
    // Stands in for beginObject(), as the object's opening line is already part of the string.
    offsets_[item.object] = pos_;
    write(d);
}

// Closes what is still open, which leaves the last top-level item waiting; it has no /Next and is
// written here. The root's count is positive, so the top level is shown.
void PdfWriter::writeOutlineRoot() {
    while (!openOutline_.empty())
        closeOutlineItem();
    if (outlineRoot_.lastChild)
        writeOutlineItem(*outlineRoot_.lastChild);
    outlineRoot_.lastChild.reset();
    const OutlineItem& root = outlineRoot_.item;
    beginObject(outlinesNum_);
    write("<</Type /Outlines /First " + QByteArray::number(root.first) + " 0 R /Last " +
          QByteArray::number(root.last) + " 0 R /Count " + QByteArray::number(root.count) +
          ">>\nendobj\n");
}

void PdfWriter::close(const std::vector<OutlineNode>& outline) {
    for (const OutlineNode& node : outline)
        outlineNode(node);
    // The steps from here depend on their order: page texts may bring in new faces and glyphs, the
    // fonts need the complete glyph lists, and the resources name each face and image.
    writeQueuedPages(0);
    writePendingPageTexts(); // before the fonts: they list the glyphs used
    writeFonts();

    beginObject(resourcesNum_);
    QByteArray res = "<</ProcSet [/PDF /Text /ImageC] /Font <<";
    for (const auto& [key, face] : faces_)
        res += " /F" + QByteArray::number(face->index) + ' ' +
               QByteArray::number(face->fontObject) + " 0 R";
    res += ">> /XObject <<";
    for (const ImageRes& img : images_)
        res +=
            " /Im" + QByteArray::number(img.index) + ' ' + QByteArray::number(img.object) + " 0 R";
    write(res + ">>>>\nendobj\n");

    beginObject(pagesNum_);
    QByteArray kids =
        "<</Type /Pages /Count " + QByteArray::number(pageObjects_.size()) + " /Kids [";
    for (std::size_t i = 0; i < pageObjects_.size(); ++i) {
        kids += QByteArray::number(pageObjects_[i]) + " 0 R ";
        // Long lists are written in pieces; this works as the page tree is no stream and states no
        // length.
        if (kids.size() > kFlushBytes) {
            write(kids);
            kids.clear();
        }
    }
    write(kids + "]>>\nendobj\n");

    const bool hasOutline = outlinesNum_ != 0;
    if (hasOutline)
        writeOutlineRoot();
    // A node pointing past the last page (none does when the run completes) names an object
    // that must still exist.
    for (const auto& [page, object] : reservedPageObjects_) {
        beginObject(object);
        write("null\nendobj\n");
    }

    const int dests = writeDestinations();
    beginObject(catalogNum_);
    QByteArray cat = "<</Type /Catalog /Pages " + QByteArray::number(pagesNum_) + " 0 R";
    if (dests)
        cat += " /Dests " + QByteArray::number(dests) + " 0 R";
    if (hasOutline)
        cat += " /Outlines " + QByteArray::number(outlinesNum_) + " 0 R /PageMode /UseOutlines";
    write(cat + ">>\nendobj\n");

    beginObject(infoNum_);
    write("<</Title " + pdfString(title_) + " /Creator " +
          pdfString(QStringLiteral("PENDREC_V2_LIB")) + " /Producer " +
          pdfString(QStringLiteral("PENDREC_V2_LIB report engine")) + " /CreationDate (D:" +
          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
          "Z)>>\nendobj\n");

    // Taken before the table is written, because startxref has to point at its first byte. No
    // object may be added from here on.
    const qint64 xref = pos_;
    QByteArray x = "xref\n0 " + QByteArray::number(offsets_.size()) + "\n0000000000 65535 f \n";
    for (std::size_t i = 1; i < offsets_.size(); ++i) {
        // Each entry has to be exactly 20 bytes, since readers compute its place: offset 17
        // becomes ten digits, then the generation, "n", a space and the line break.
        x += QByteArray::number(offsets_[i]).rightJustified(10, '0') + " 00000 n \n";
        if (x.size() > kFlushBytes) {
            write(x);
            x.clear();
        }
    }
    x += "trailer\n<</Size " + QByteArray::number(offsets_.size()) + " /Root " +
         QByteArray::number(catalogNum_) + " 0 R /Info " + QByteArray::number(infoNum_) +
         " 0 R>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    write(x);
    flushBuffer();
    // Done while the part is still open and before the rename, so the target does not appear with
    // other permissions first.
    PartFile::keepMode(fd_, QFile::encodeName(fileName_));
    // From here the destructor has nothing to clean up, so the failure branch below removes the
    // part itself.
    const int fd = std::exchange(fd_, -1);
    // Some file systems report a lack of space only when the file is closed.
    const bool closed = ::close(fd) == 0;
    const int error = errno;
    // After a failed close() the rename is not tried, so the old target stays as it was. The
    // reason is read before unlink(), which may change errno.
    if (!closed ||
        ::rename(temporary_.constData(), QFile::encodeName(fileName_).constData()) != 0) {
        const int reason = closed ? errno : error;
        ::unlink(temporary_.constData());
        fail(reason);
    }
}

} // namespace pendrec::report
