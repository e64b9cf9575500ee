/*
 * Appends an outline tree to a finished PDF as an incremental update, leaving the existing bytes
 * untouched. It reads the trailer, the catalog and the page list through the old cross-reference
 * table, links the nodes into a tree by level, then writes a new catalog, the outline objects, a
 * short cross-reference section and a trailer pointing back to the old one. The file offsets noted
 * while the objects are written feed that section, so objects must be started through begin.
 */
#include "platform/report/PdfOutline.h"

#include "platform/report/ReportError.h"
#include "platform/report/Units.h"

#include <QFile>
#include <QRegularExpression>

namespace pendrec::report {

namespace {

// Returns fewer bytes than asked at the end of the file, and moves the file position.
QByteArray readAt(QFile& f, qint64 offset, qint64 size) {
    f.seek(offset);
    return f.read(size);
}

// The text of object num, from the classic cross-reference table at xrefOffset.
QByteArray objectText(QFile& f, qint64 xrefOffset, int num) {
    const QByteArray head = readAt(f, xrefOffset, 64);
    // "xref\n0 N\n" then 20-byte entries.
    const int firstEntry = head.indexOf('\n', head.indexOf('\n') + 1) + 1;
    if (firstEntry <= 0)
        return {};
    // For "xref\n0 12\n" the entries start 10 bytes in, so the entry of object 3 lies 70 bytes
    // after the table's start. Its first ten digits are the object's file offset.
    const QByteArray entry = readAt(f, xrefOffset + firstEntry + qint64(num) * 20, 20);
    const qint64 offset = entry.left(10).toLongLong();
    QByteArray text;
    qint64 pos = offset;
    // The search covers all the text gathered so far, so an "endobj" split between two chunks is
    // still found.
    while (!text.contains("endobj")) {
        const QByteArray chunk = readAt(f, pos, 1 << 16);
        if (chunk.isEmpty())
            break;
        text += chunk;
        pos += chunk.size();
    }
    const int end = text.indexOf("endobj");
    return end < 0 ? QByteArray() : text.left(end);
}

// Writes a PDF hexadecimal string in big-endian UTF-16 with its byte order mark: "Aç" becomes
// <FEFF004100E7>. Hexadecimal digits also spare the escaping of parentheses and backslashes.
QByteArray pdfText(const QString& s) {
    QByteArray out = "<FEFF";
    for (QChar c : s)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + ">";
}

} // namespace

bool PdfOutline::addBookmarks(const QString& fileName, const std::vector<OutlineNode>& nodes,
                              double pageHeightMm) {
    std::vector<const OutlineNode*> items;
    for (const OutlineNode& n : nodes)
        if (n.level > 0)
            items.push_back(&n);
    if (items.empty())
        return true;

    QFile f(fileName);
    if (!f.open(QIODevice::ReadWrite))
        throw ReportError("Cannot reopen " + fileName.toStdString() + " to add its bookmarks");
    const qint64 size = f.size();
    // The trailer and startxref stand at the very end of a PDF, so the last 1024 bytes are
    // searched for them.
    const QByteArray tail = readAt(f, std::max<qint64>(0, size - 1024), 1024);
    static const QRegularExpression startRe(QStringLiteral("startxref\\s+(\\d+)"));
    static const QRegularExpression sizeRe(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression rootRe(QStringLiteral("/Root\\s+(\\d+)\\s+0\\s+R"));
    static const QRegularExpression infoRe(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R"));
    static const QRegularExpression pagesRe(QStringLiteral("/Pages\\s+(\\d+)\\s+0\\s+R"));
    static const QRegularExpression refRe(QStringLiteral("(\\d+)\\s+0\\s+R"));
    const QString tailText = QString::fromLatin1(tail);
    const auto mStart = startRe.match(tailText);
    const auto mSize = sizeRe.match(tailText);
    const auto mRoot = rootRe.match(tailText);
    if (!mStart.hasMatch() || !mSize.hasMatch() || !mRoot.hasMatch())
        return false;
    const qint64 xref = mStart.captured(1).toLongLong();
    // /Size is one more than the highest object number, so it is the first free number for the new
    // objects.
    int nextObj = mSize.captured(1).toInt();
    const int rootNum = mRoot.captured(1).toInt();
    const auto mInfo = infoRe.match(tailText);

    QByteArray catalog = objectText(f, xref, rootNum);
    const auto mPages = pagesRe.match(QString::fromLatin1(catalog));
    if (!mPages.hasMatch())
        return false;
    const QByteArray pagesObj = objectText(f, xref, mPages.captured(1).toInt());
    const int kids = pagesObj.indexOf("/Kids");
    if (kids < 0)
        return false;
    const QString kidsText =
        QString::fromLatin1(pagesObj.mid(kids, pagesObj.indexOf(']', kids) - kids));
    // The references are kept in page order, so page p is pageRefs[p - 1]; this relies on /Kids
    // listing the pages themselves rather than nested page trees.
    std::vector<int> pageRefs;
    for (auto it = refRe.globalMatch(kidsText); it.hasNext();)
        pageRefs.push_back(it.next().captured(1).toInt());

    // Tree links: parent, siblings, children by level.
    const int n = int(items.size());
    const int outlinesNum = nextObj++;
    const int firstItem = nextObj;
    nextObj += n;
    std::vector<int> parent(n, -1), prev(n, -1), next(n, -1), first(n, -1), last(n, -1),
        count(n, 0);
    std::vector<int> stack; // indexes of open ancestors
    int rootFirst = -1, rootLast = -1, rootCount = 0;
    // Levels 1, 2, 2, 1 give parents -1, 0, 0, -1: items 1 and 2 become siblings under item 0, and
    // item 3 follows item 0 at the root. A skipped level does no harm, since the parent is the
    // nearest earlier item with a lower level.
    for (int i = 0; i < n; ++i) {
        while (!stack.empty() && items[stack.back()]->level >= items[i]->level)
            stack.pop_back();
        const int p = stack.empty() ? -1 : stack.back();
        parent[i] = p;
        // A reference to the tail of the sibling list in question, so the assignment below updates
        // either the root's or the parent's last child.
        int& lastSibling = p < 0 ? rootLast : last[p];
        if (lastSibling >= 0) {
            prev[i] = lastSibling;
            next[lastSibling] = i;
        } else if (p < 0) {
            rootFirst = i;
        } else {
            first[p] = i;
        }
        lastSibling = i;
        if (p < 0)
            ++rootCount;
        else
            ++count[p];
        stack.push_back(i);
    }

    // The lookups above moved the position; writing has to start exactly at the old end for the
    // computed offsets to hold.
    f.seek(size);
    qint64 base = size; // file offset of out's first byte
    QByteArray out;
    std::vector<std::pair<int, qint64>> offsets;
    auto begin = [&](int num) {
        offsets.push_back({num, base + out.size()});
        out += QByteArray::number(num) + " 0 obj\n";
    };
    // The catalog again, now naming the outline and opening with it shown.
    const int close = catalog.lastIndexOf(">>");
    // Nothing has been written up to here, so this return, like the earlier ones, leaves the file
    // unchanged.
    if (close < 0)
        return false;
    // Takes the dictionary without its object header and final ">>", so that new entries can be
    // added before it is closed again.
    const int objStart = catalog.indexOf("obj") + 3;
    QByteArray dict = catalog.mid(objStart, close - objStart).trimmed();
    // The object reuses the catalog's number, and the newer cross-reference entry takes precedence
    // over the old one. It must be begun first, because offsets[0] is later read as the catalog's.
    begin(rootNum);
    out += dict + "\n/Outlines " + QByteArray::number(outlinesNum) +
           " 0 R\n/PageMode /UseOutlines\n>>\nendobj\n";
    begin(outlinesNum);
    out += "<<\n/Type /Outlines\n/First " + QByteArray::number(firstItem + rootFirst) +
           " 0 R\n/Last " + QByteArray::number(firstItem + rootLast) + " 0 R\n/Count " +
           QByteArray::number(rootCount) + "\n>>\nendobj\n";
    const double pageHeightPt = mmToPoints(pageHeightMm);
    for (int i = 0; i < n; ++i) {
        const OutlineNode& node = *items[i];
        // Pages count from 1. The inner max keeps the upper bound from falling below the lower one
        // when no page reference was found.
        const int page = std::clamp(node.page, 1, std::max(1, int(pageRefs.size())));
        begin(firstItem + i);
        out += "<<\n/Title " + pdfText(node.title) + "\n/Parent " +
               QByteArray::number(parent[i] < 0 ? outlinesNum : firstItem + parent[i]) + " 0 R\n";
        if (prev[i] >= 0)
            out += "/Prev " + QByteArray::number(firstItem + prev[i]) + " 0 R\n";
        if (next[i] >= 0)
            out += "/Next " + QByteArray::number(firstItem + next[i]) + " 0 R\n";
        // A negative /Count marks the entry as collapsed; its size is the number of direct
        // children that opening it reveals.
        if (first[i] >= 0)
            out += "/First " + QByteArray::number(firstItem + first[i]) + " 0 R\n/Last " +
                   QByteArray::number(firstItem + last[i]) + " 0 R\n/Count -" +
                   QByteArray::number(count[i]) + "\n";
        // PDF measures upwards from the page's bottom edge, so the distance from the top is
        // subtracted: 100 mm down an A4 page is 841.89 - 283.46 = 558.43 points. The null keeps
        // the reader's current zoom.
        if (!pageRefs.empty())
            out += "/Dest [" + QByteArray::number(pageRefs[page - 1]) + " 0 R /XYZ 0 " +
                   QByteArray::number(pageHeightPt - mmToPoints(node.top), 'f', 2) + " null]\n";
        out += ">>\nendobj\n";
        // Long outlines are flushed in blocks of about 1 MiB; base moves on before the buffer is
        // cleared, so later offsets remain true file positions.
        if (out.size() > (1 << 20)) {
            if (f.write(out) != out.size())
                throw ReportError("Cannot write the bookmarks of " + fileName.toStdString());
            base += out.size();
            out.clear();
        }
    }
    const qint64 xrefPos = base + out.size();
    out += "xref\n";
    // Entries by object number: the catalog alone, then the consecutive new objects.
    out += QByteArray::number(rootNum) + " 1\n";
    // Each entry must be exactly 20 bytes: ten offset digits, then a ten-byte tail that includes
    // the space before the line feed.
    out += QByteArray::number(offsets[0].second).rightJustified(10, '0') + " 00000 n \n";
    // The n + 1 entries are the outline root and its items, whose numbers are consecutive and in
    // the order they were begun.
    out += QByteArray::number(outlinesNum) + " " + QByteArray::number(n + 1) + "\n";
    for (std::size_t i = 1; i < offsets.size(); ++i)
        out += QByteArray::number(offsets[i].second).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<<\n/Size " + QByteArray::number(nextObj) + "\n/Root " +
           QByteArray::number(rootNum) + " 0 R\n";
    if (mInfo.hasMatch())
        out += "/Info " + mInfo.captured(1).toLatin1() + " 0 R\n";
    // /Prev leads readers to the old table, where the objects not redefined here are still found.
    out += "/Prev " + QByteArray::number(xref) + "\n>>\nstartxref\n" + QByteArray::number(xrefPos) +
           "\n%%EOF\n";
    if (f.write(out) != out.size())
        throw ReportError("Cannot write the bookmarks of " + fileName.toStdString());
    return true;
}

} // namespace pendrec::report
