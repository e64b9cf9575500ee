/*
 * Runs one prepared statement obtained from its connection, from binding through stepping to
 * reading. Construction and destruction frame the loan, so the statement goes back even when an
 * exception ends the query. Names come from a list kept with the shared text, and values are
 * converted by SqliteValue.
 */
#include "platform/db/Statement.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Params.h"
#include "platform/db/SqliteValue.h"

#include <sqlite3.h>

namespace pendrec::db {

Statement::Statement(Connection& conn, std::shared_ptr<PreparedText> text, int index)
    : conn_(conn), text_(std::move(text)), index_(index), stmt_(conn_.acquire(*text_, index_)) {}

Statement::~Statement() {
    conn_.release(*text_, index_, stmt_);
}

void Statement::bind(const Params& params) {
    const int slotCount = sqlite3_bind_parameter_count(stmt_);
    const int n = qMin(slotCount, params.count());
    // Parameters are matched by position alone: params[0] goes to slot 1. Their names serve only
    // for the error message.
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
    // The upper bound skips the password when this statement has fewer slots than its index, as
    // may happen when a translation has several statements.
    if (t.passwordIndex > 0 && t.passwordIndex <= slotCount) {
        const QByteArray pw = t.password.toUtf8();
        sqlite3_bind_text(stmt_, t.passwordIndex, pw.constData(), int(pw.size()), SQLITE_TRANSIENT);
    }
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message belongs to the failed step, so it is copied before the reset makes another call
    // on the connection. After the reset the statement can be run again.
    const QString msg = conn_.lastError();
    sqlite3_reset(stmt_);
    throw DbError(msg, QString(), rc);
}

void Statement::rewind() {
    // Bindings survive a reset, so the next step() starts over with the same values.
    sqlite3_reset(stmt_);
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

const QStringList& Statement::columnNames() const {
    QStringList& cols = text_->columns[size_t(index_)];
    const int n = sqlite3_column_count(stmt_);
    // A count that still matches keeps the stored names without asking SQLite for them again.
    if (cols.size() != n) // the schema changed under a kept statement
        cols = Connection::columnNames(stmt_, text_->translation.statements[size_t(index_)]);
    return cols;
}

void Statement::read(int column, Variant* out) const {
    SqliteValue::read(stmt_, column, out);
}

int Statement::changes() const {
    return sqlite3_changes(sqlite3_db_handle(stmt_));
}

} // namespace pendrec::db
