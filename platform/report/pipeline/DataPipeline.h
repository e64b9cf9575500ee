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

    // Lets a run read the rows on a thread of its own while it lays out pages. From the start of
    // such a run to its end the pipeline (and a query's database connection) belong to that
    // thread: the report's handlers must then read fields through the report only, and run no
    // statement on the connection. Off by default.
    void setReadAhead(bool on) { readAhead_ = on; }
    bool readAhead() const { return readAhead_; }

private:
    bool readAhead_ = false;
};

} // namespace pendrec::report
