#pragma once

#include "platform/variant/Variant.h"

#include <QStringList>
#include <memory>

struct sqlite3_stmt;

namespace pendrec::db {

class Connection;
class Params;
struct PreparedText;

// One prepared statement of a translation, borrowed from the connection's cache for the time a
// query runs it and handed back (reset, bindings cleared) when it goes away.
class Statement {
public:
    Statement(Connection& conn, std::shared_ptr<PreparedText> text, int index);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds ?N to the N-th parameter, and the translation's password where it has one.
    void bind(const Params& params);
    // Advances to the next row; false at the end. Throws DbError with the driver's message.
    bool step();
    // Runs the statement again from its first row, with the same bindings.
    void rewind();

    int columnCount() const;
    const QStringList& columnNames() const;
    void read(int column, Variant* out) const;
    int changes() const;
    sqlite3_stmt* handle() const { return stmt_; }

private:
    Connection& conn_;
    std::shared_ptr<PreparedText> text_;
    int index_;
    sqlite3_stmt* stmt_;
};

} // namespace pendrec::db
