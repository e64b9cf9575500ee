/*
 * Resolves what components ask for during layout: a field name to its position, a position to the
 * current row's value, a picture to its index in the run's list. Once setFieldNames() has been
 * called, names are looked up in the stored list alone, even if it is empty.
 */
#include "platform/report/model/LayoutContext.h"

#include "platform/report/pipeline/DataPipeline.h"
#include "platform/report/pipeline/ReportError.h"

namespace pendrec::report {

// value() returns a reference, so its null result has to be an object that outlives the call.
const Variant LayoutContext::kNull = Variant::null();

LayoutContext::LayoutContext(Report* report, DataPipeline* pipeline)
    : report_(report), pipeline_(pipeline) {}

void LayoutContext::setFieldNames(QStringList names) {
    fieldNames_ = std::move(names);
    haveFieldNames_ = true;
}

int LayoutContext::findField(const QString& name) const {
    if (!haveFieldNames_)
        return pipeline_ ? pipeline_->fieldIndex(name) : -1;
    for (int i = 0; i < fieldNames_.size(); ++i)
        if (fieldNames_.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int LayoutContext::fieldIndex(const QString& name) const {
    // A pipeline is required here even when the field names have been stored.
    if (!pipeline_)
        throw ReportError("Report has no data pipeline for field '" + name.toStdString() + "'");
    const int i = findField(name);
    if (i < 0)
        throw ReportError("Field '" + name.toStdString() + "' not found in the data pipeline");
    return i;
}

// Having no current row, or an index of -1 from findField(), reads as null and is not an error.
const Variant& LayoutContext::value(int index) const {
    if (!row_ || index < 0 || index >= int(row_->size()))
        return kNull;
    return (*row_)[index];
}

int LayoutContext::imageId(const QImage& image) {
    for (std::size_t i = 0; i < images_.size(); ++i)
        if (images_[i].cacheKey() == image.cacheKey())
            return int(i);
    images_.push_back(image);
    return int(images_.size()) - 1;
}

} // namespace pendrec::report
