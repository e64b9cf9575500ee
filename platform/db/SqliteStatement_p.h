#pragma once
// Internal to platform/db.

#include "platform/db/Statement.h"

#include <memory>

struct sqlite3_stmt;

namespace pendrec::db {

class SqliteConnection;
struct PreparedText;
struct SqlitePreparedText;

// One prepared SQLite statement of a translation, borrowed from the connection's cache for the
// time a query runs it and handed back (reset, bindings cleared) when it goes away.
class SqliteStatement final : public Statement {
public:
    SqliteStatement(SqliteConnection& conn, std::shared_ptr<PreparedText> text, int index);
    ~SqliteStatement() override;

    void bind(const Params& params) override;
    bool step() override;
    void rewind() override;
    int columnCount() const override;
    const QStringList& columnNames() const override;
    void read(int column, Variant* out) const override;
    int changes() const override;

private:
    SqlitePreparedText& text() const;

    SqliteConnection& conn_;
    std::shared_ptr<PreparedText> text_;
    int index_;
    sqlite3_stmt* stmt_;
};

} // namespace pendrec::db
