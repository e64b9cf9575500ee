// The PDF writer's links between pages: group links as link annotations, group anchors as named
// destinations. Kept apart from the drawing of the pages.

#include "platform/report/output/PdfWriter.h"

namespace pendrec::report {

namespace {

QByteArray coordinate(double v) {
    return QByteArray::number(v, 'f', 2);
}

} // namespace

QByteArray PdfWriter::destinationName(std::int64_t group) {
    return "g" + QByteArray::number(qlonglong(group));
}

QByteArray PdfWriter::writeLinks(const Page& page, int pageObject) {
    for (const PageAnchor& a : page.anchors)
        destinations_.push_back({a.group, pageObject, float(heightPt_ - a.y)});
    if (page.links.empty())
        return QByteArray();
    QByteArray annots = " /Annots [";
    for (const PageLink& l : page.links) {
        const int object = newObject();
        beginObject(object);
        // A link shows no border: the summary line itself is what the reader clicks.
        write("<</Type /Annot /Subtype /Link /Rect [" + coordinate(l.x) + ' ' +
              coordinate(heightPt_ - l.y - l.h) + ' ' + coordinate(l.x + l.w) + ' ' +
              coordinate(heightPt_ - l.y) + "] /Border [0 0 0] /Dest /" + destinationName(l.group) +
              ">>\nendobj\n");
        annots += QByteArray::number(object) + " 0 R ";
    }
    annots += ']';
    return annots;
}

int PdfWriter::writeDestinations() {
    if (destinations_.empty())
        return 0;
    const int object = newObject();
    beginObject(object);
    QByteArray d = "<<";
    for (const Destination& dest : destinations_) {
        d += '/' + destinationName(dest.group) + " [" + QByteArray::number(dest.pageObject) +
             " 0 R /XYZ 0 " + coordinate(dest.top) + " 0]\n";
        if (d.size() > (1 << 16)) {
            write(d);
            d.clear();
        }
    }
    write(d + ">>\nendobj\n");
    destinations_.clear();
    return object;
}

} // namespace pendrec::report
