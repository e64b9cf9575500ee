/*
 * Finds fields by name on top of the virtual fieldNames() and value(int), scanning the names anew
 * on each call.
 */
#include "platform/report/pipeline/DataPipeline.h"

namespace pendrec::report {

DataPipeline::~DataPipeline() = default;

int DataPipeline::fieldIndex(const QString& name) const {
    const QStringList names = fieldNames();
    // Of names that differ only in case, the first wins.
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Variant DataPipeline::value(const QString& name) const {
    const int i = fieldIndex(name);
    return i < 0 ? Variant::null() : value(i);
}

} // namespace pendrec::report
