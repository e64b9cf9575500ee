#pragma once

#include "platform/variant/Variant.h"

#include <QString>
#include <QStringList>

namespace pendrec::report {

// The rows a report walks through, one pass from first() to eof(). Field positions are looked
// up once per run (fieldIndex) and values read by position for speed.
class DataPipeline {
public:
    virtual ~DataPipeline();

    // (Re)starts at the first row; a report runs first() at the start of every pass.
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    virtual QStringList fieldNames() const = 0;
    virtual Variant value(int index) const = 0;

    // Position of a field, names compared without regard to case; -1 when there is none.
    virtual int fieldIndex(const QString& name) const;
    Variant value(const QString& name) const;
};

} // namespace pendrec::report
