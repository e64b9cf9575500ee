#pragma once

#include "platform/variant/Variant.h"

#include <QString>

namespace pendrec::db {

class Query;

// A column of the current row of an open query.
class Field {
public:
    Field(Query* owner, int index, const QString& name)
        : owner_(owner), index_(index), name_(name) {
        Q_ASSERT(owner && index >= 0);
    }

    const QString& fieldName() const { return name_; }
    int index() const { return index_; }

    // Of the current row; Null when the dataset has none. At end of data the last row stays
    // current, as it does in the host's datasets.
    const Variant& value() const;
    bool isNull() const { return value().isNullOrEmpty(); }
    QString asString() const { return value().toString(); }
    double asFloat() const { return value().toDouble(); }
    int asInteger() const { return value().toInt(); }
    DateTime asDateTime() const { return value().toDateTime(); }
    QByteArray asBlob() const { return value().toBlob(); }

    // Local edit of the current row (requires Query::edit()); never written to the database.
    void setValue(const Variant& v);

private:
    Query* owner_;
    int index_;
    QString name_;
};

} // namespace pendrec::db
