/*
 * Drives one borrowed SQLite statement through its life: the constructor acquires it, bind() fills
 * its placeholders, step() advances through the rows that read() converts, and the destructor
 * returns it to the connection. The shared text keeps the translation and column names available
 * throughout, and the connection must outlive this object.
 */
#include "platform/db/SqliteStatement_p.h"

#include "platform/db/DbError.h"
#include "platform/db/Params.h"
#include "platform/db/SqliteConnection_p.h"
#include "platform/db/SqliteValue.h"

#include <sqlite3.h>

namespace pendrec::db {

// Members are initialized in declaration order, and stmt_ comes last because acquire() needs text_
// and index_. If acquire() throws, the destructor does not run and nothing is released.
SqliteStatement::SqliteStatement(SqliteConnection& conn, std::shared_ptr<PreparedText> text,
                                 int index)
    : conn_(conn), text_(std::move(text)), index_(index),
      stmt_(conn_.acquire(this->text(), index_)) {}

SqliteStatement::~SqliteStatement() {
    conn_.release(text(), index_, stmt_);
}

SqlitePreparedText& SqliteStatement::text() const {
    return static_cast<SqlitePreparedText&>(*text_);
}

void SqliteStatement::bind(const Params& params) {
    const int slotCount = sqlite3_bind_parameter_count(stmt_);
    // Surplus parameters are ignored, and slots without one stay NULL. With 3 slots and 2
    // parameters, slots 1 and 2 are bound.
    const int n = qMin(slotCount, params.count());
    for (int i = 0; i < n; ++i) {
        int rc;
        try {
            rc = SqliteValue::bind(stmt_, i + 1, params[i].value());
        } catch (const VariantError& e) {
            throw DbError(QStringLiteral("Parameter '%1': %2")
                              .arg(params[i].name(), QString::fromUtf8(e.what())));
        }
        if (rc != SQLITE_OK)
            throw DbError(conn_.lastError(), QString(), rc);
    }
    const Translation& t = text_->translation;
    // Slots count from 1, so 0 means no password. Binding it last lets it replace a parameter that
    // fell on the same slot.
    if (t.passwordIndex > 0 && t.passwordIndex <= slotCount) {
        const QByteArray pw = t.password.toUtf8();
        sqlite3_bind_text(stmt_, t.passwordIndex, pw.constData(), int(pw.size()), SQLITE_TRANSIENT);
    }
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString msg = conn_.lastError();
    sqlite3_reset(stmt_);
    throw DbError(msg, QString(), rc);
}

void SqliteStatement::rewind() {
    sqlite3_reset(stmt_);
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

const QStringList& SqliteStatement::columnNames() const {
    // A reference into the shared text, so a refreshed list also serves its other statements.
    QStringList& cols = text_->columns[size_t(index_)];
    const int n = sqlite3_column_count(stmt_);
    if (cols.size() != n) // the schema changed under a kept statement
        cols = SqliteConnection::columnNames(stmt_, text_->translation.statements[size_t(index_)]);
    return cols;
}

void SqliteStatement::read(int column, Variant* out) const {
    SqliteValue::read(stmt_, column, out);
}

int SqliteStatement::changes() const {
    // SQLite keeps this count per connection, so read it before another statement changes rows.
    return sqlite3_changes(sqlite3_db_handle(stmt_));
}

} // namespace pendrec::db
