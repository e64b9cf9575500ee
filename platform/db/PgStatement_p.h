#pragma once
// Internal to platform/db.

#include "platform/db/PgConnection_p.h"
#include "platform/db/PgDateStyle_p.h"
#include "platform/db/PgValue_p.h"
#include "platform/db/Statement.h"

#include <memory>
#include <vector>

namespace pendrec::db {

// One statement of a translation on PostgreSQL. A statement whose rows are read lazily runs as
// a WITH HOLD cursor: the server keeps the result and the client fetches it in batches, so
// memory stays bounded and other statements may run on the connection between batches (a
// cursor without HOLD would need a transaction kept open meanwhile, which any failing
// statement would abort). Other statements run prepared and return their whole result.
// rewind() scrolls a kept cursor back (a sorted result read inside a host's transaction), and
// runs the statement again otherwise: outside a transaction the result is kept only as long as
// the transaction of our own that computes it, which ends with its last row.
class PgStatement final : public Statement {
public:
    // `rows` None runs the statement prepared; Lazy and Streaming read it through a cursor,
    // Streaming inside a transaction while it is read (PgConnection::holdCursorTransaction).
    PgStatement(PgConnection& conn, std::shared_ptr<PreparedText> text, int index, RowReading rows);
    ~PgStatement() override;

    void bind(const Params& params) override;
    bool step() override;
    void rewind() override;
    int columnCount() const override;
    const QStringList& columnNames() const override;
    void read(int column, Variant* out) const override;
    int changes() const override;

    static constexpr int kFirstBatch = 200;
    static constexpr int kBatch = 2000;

private:
    void start() const;
    void take(PgConnection::Result result) const;
    void closeCursor() noexcept;
    // The last row was read: closes the cursor, unless it can scroll back for rewind().
    void endOfRows() noexcept;

    PgConnection& conn_;
    std::shared_ptr<PreparedText> text_;
    int index_;
    bool cursor_;
    bool streaming_;
    QByteArray sql_;
    std::vector<int> slots_;      // placeholder numbers the statement uses
    std::vector<int> nullTested_; // placeholders alone before IS [NOT] NULL
    bool sorted_;                 // the outermost level ends in ORDER BY
    std::vector<PgParam> params_;
    mutable PgConnection::Result result_;
    mutable PgDateStyle dateStyle_;   // of result_
    mutable QByteArray cursorName_;   // while the cursor is open
    mutable quint64 transaction_ = 0; // PgConnection::holdCursorTransaction()'s token
    mutable bool started_ = false;
    mutable bool done_ = false;
    mutable bool scroll_ = false;    // the open cursor scrolls back and is kept after its end
    mutable bool exhausted_ = false; // a kept cursor's last row was read
    mutable int row_ = -1;
};

} // namespace pendrec::db
