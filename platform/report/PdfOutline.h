#pragma once

#include "platform/report/Report.h"

#include <QString>
#include <vector>

namespace pendrec::report {

// Adds bookmarks to a PDF written by QPdfWriter, which has no outline support of its own in
// Qt 6.4: an incremental update appended to the file redefines the catalog with an /Outlines
// tree whose entries jump to the group's page and position. Page nodes (level 0) are left out:
// a PDF viewer lists pages itself.
class PdfOutline {
public:
    // Returns false (file left as written) when the file is not laid out as QPdfWriter writes.
    static bool addBookmarks(const QString& fileName, const std::vector<OutlineNode>& nodes,
                             double pageHeightMm);
};

} // namespace pendrec::report
