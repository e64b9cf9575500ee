#pragma once

#include "platform/variant/Variant.h"

#include <QStringList>

namespace pendrec::db {

class Params;

// One statement of a translation as a driver runs it, for the time a query runs it.
class Statement {
public:
    virtual ~Statement() = default;

    // Binds placeholder N to the N-th parameter, and the translation's password (and role)
    // where it has one.
    virtual void bind(const Params& params) = 0;
    // Advances to the next row; false at the end. Throws DbError with the database's message.
    virtual bool step() = 0;
    // Runs the statement again from its first row, with the same bindings.
    virtual void rewind() = 0;

    virtual int columnCount() const = 0;
    // Names as Oracle reports them: upper case unless written in double quotes.
    virtual const QStringList& columnNames() const = 0;
    virtual void read(int column, Variant* out) const = 0;
    // Rows changed by the statement's last run.
    virtual int changes() const = 0;
};

} // namespace pendrec::db
