#pragma once

#include <string>
#include <vector>

namespace kovra {

// One row at a time into one table: values are given in column order by chained calls, and run()
// ends the row.
class RowWriter {
public:
    virtual ~RowWriter() = default;
    virtual RowWriter& i(long long v) = 0;
    virtual RowWriter& d(double v) = 0;
    // An amount in cents, stored as the database's money type.
    virtual RowWriter& money(long long cents) = 0;
    virtual RowWriter& t(const std::string& v) = 0;
    virtual RowWriter& blob(const std::string& v) = 0;
    virtual RowWriter& null() = 0;
    virtual void run() = 0;
};

// Where the demo generator's rows go: SQLite inserts or PostgreSQL COPY. Table names are the
// ERP's dotted names ("KOVRA_FIN.TITULO_RECEBER"); each target spells them its own way.
class RowSink {
public:
    virtual ~RowSink() = default;
    // A writer owned by the sink, valid until finish(). Without columns, every column of the
    // table in its declared order (columnCount of them); with columns, only those, the others
    // taking their defaults (a generated key among them).
    virtual RowWriter& table(const std::string& name, int columnCount,
                             const std::vector<std::string>& columns = {}) = 0;
    // Writes whatever is still buffered and releases the writers. Throws std::runtime_error.
    virtual void finish() = 0;
};

} // namespace kovra
