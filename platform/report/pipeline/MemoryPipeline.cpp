/*
 * Keeps rows as given and reads them by position, with null for whatever is out of range.
 */
#include "platform/report/pipeline/MemoryPipeline.h"

namespace pendrec::report {

MemoryPipeline::MemoryPipeline(const QStringList& fieldNames) : names_(fieldNames) {}

void MemoryPipeline::addRow(std::vector<Variant> row) {
    rows_.push_back(std::move(row));
}

Variant MemoryPipeline::value(int index) const {
    if (pos_ >= rows_.size())
        return Variant::null();
    const auto& row = rows_[pos_];
    // Rows may be shorter than the field list: with three names and two values, index 2 gives
    // null.
    return index >= 0 && index < int(row.size()) ? row[index] : Variant::null();
}

} // namespace pendrec::report
