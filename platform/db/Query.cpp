/*
 * Runs a parsed statement on the connection behind an alias and presents its rows as a dataset
 * with a cursor, local edits and observers. Opening leads through run(), which gets the prepared
 * text, binds the parameters, builds the fields and fetches one row; later moves call fetchOne()
 * only when they pass the rows already held. Rows lie flat in rows_, one run of fields_.size()
 * values per row, and a streaming run reuses a single slot while current_ and rowCount_ go on
 * counting. Code that reads or writes a row therefore finds it through rowSlot(), and a pending
 * edit is posted before current_ moves. close() returns the state to empty but keeps the text, the
 * parameters and the prepared statement for the next run.
 */
#include "platform/db/Query.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/DbUsageError.h"
#include "platform/db/Statement.h"

#include <optional>

#include <algorithm>

namespace pendrec::db {

namespace {
// value() and valueAt() return references, so the Null they give for a missing row or column has
// to outlive the call.
const Variant& nullVariant() {
    static const Variant v = Variant::null();
    return v;
}

// An anonymous block is one unit, as on Oracle: its statements are kept when the last one
// succeeds and rolled back as a whole when any fails.
class BlockUnit {
public:
    explicit BlockUnit(Connection& conn) : conn_(conn) { conn_.beginUnit(); }
    ~BlockUnit() {
        // open_ is cleared only after commitUnit() has returned, so a statement or a commit that
        // throws still ends in a rollback as the stack unwinds.
        if (open_)
            conn_.rollbackUnit();
    }
    BlockUnit(const BlockUnit&) = delete;
    BlockUnit& operator=(const BlockUnit&) = delete;
    void commit() {
        conn_.commitUnit();
        open_ = false;
    }

private:
    Connection& conn_;
    bool open_ = true;
};
} // namespace

Query::Query() = default;

Query::Query(const QString& databaseName) : databaseName_(databaseName) {}

// Closing first means observers of an active query hear Closed and then Destroyed, both while the
// members still exist.
Query::~Query() {
    close();
    notify(Change::Destroyed);
}

// Closes before the text changes, since the open statement and fields belong to the old one. The
// prepared text is dropped too, because prepared() compares only the connection id and would
// otherwise go on serving the old SQL.
void Query::setSql(const QStringList& lines) {
    close();
    sql_ = lines;
    parsed_ = ParamParser::parse(sqlText());
    params_.rebuild(parsed_.names);
    prepared_.reset();
    preparedConn_ = 0;
}

void Query::setSql(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setSql(t.split(QLatin1Char('\n')));
}

void Query::addLine(const QString& line) {
    QStringList lines = sql_;
    lines.append(line);
    setSql(lines);
}

// Gives the first line that is not blank, trimmed, as a short label for messages. Text that
// carriesPassword() reports gives an empty string instead, so this helper puts no line of it into
// an error.
QString Query::statementForErrors() const {
    const QString text = sqlText();
    if (OracleDialect::carriesPassword(text))
        return QString();
    for (const QString& line : sql_)
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    return QString();
}

// Adds the query's own label when the error names no statement. The new exception is built by its
// type because throwing e through this reference would slice a DbUsageError down to a DbError, and
// callers could no longer catch it as such.
void Query::fail(const DbError& e) const {
    const QString statement = e.statement().isEmpty() ? statementForErrors() : e.statement();
    if (dynamic_cast<const DbUsageError*>(&e))
        throw DbUsageError(e.message(), statement, e.driverCode(), e.sqlState());
    throw DbError(e.message(), statement, e.driverCode(), e.sqlState());
}

// Reuses the prepared text across closes and reopenings as long as the connection id stays the
// same; a different id makes it prepare again.
std::shared_ptr<PreparedText> Query::prepared(Connection& conn) {
    if (!prepared_ || preparedConn_ != conn.id()) {
        prepared_ = conn.prepare(parsed_.sql);
        preparedConn_ = conn.id();
    }
    return prepared_;
}

void Query::run(bool wantRows) {
    if (databaseName_.isEmpty())
        throw DbUsageError(QStringLiteral("The query names no database"));
    Database& db = AliasRegistry::resolve(databaseName_);
    Connection& conn = db.connection();
    conn.trace(sqlText(), params_);
    std::shared_ptr<PreparedText> text = prepared(conn);
    const Translation& t = text->translation;
    rowsAffected_ = 0;
    if (t.transactionEnd && !conn.inTransaction())
        return; // every statement commits on its own: nothing is pending
    // Without rows wanted, or for a block, each statement runs to its end and is dropped before
    // the next starts. Changes add up, so statements changing 3 and 2 rows leave rowsAffected_ at
    // 5. A block that was opened goes on below with no statement_ and becomes an active, empty
    // dataset.
    if (!wantRows || t.block) {
        std::optional<BlockUnit> unit;
        if (t.block)
            unit.emplace(conn);
        for (int k = 0; k < int(t.statements.size()); ++k) {
            std::unique_ptr<Statement> s = conn.statement(text, k, RowReading::None);
            s->bind(params_);
            while (s->step()) {
            }
            rowsAffected_ += s->changes();
        }
        if (unit)
            unit->commit();
        if (!wantRows)
            return;
    } else {
        statement_ =
            conn.statement(text, 0, unidirectional_ ? RowReading::Streaming : RowReading::Lazy);
        statement_->bind(params_);
        const QStringList& names = statement_->columnNames();
        fields_.reserve(size_t(names.size()));
        for (int i = 0; i < names.size(); ++i)
            fields_.emplace_back(this, i, names.at(i));
    }
    streaming_ = unidirectional_;
    database_ = &db;
    // Registered with database_ already set and before the first fetch, so if that fetch throws,
    // the close() in open() also unregisters the query.
    db.registerDataSet(this);
    active_ = true;
    exhausted_ = statement_ == nullptr;
    rowCount_ = 0;
    current_ = -1;
    fetchOne();
    current_ = rowCount_ > 0 ? 0 : -1;
    bof_ = true;
    eof_ = rowCount_ == 0;
}

void Query::open() {
    if (active_)
        return;
    // Runs before run() reads the alias, text and parameters, so whatever the handler changes in
    // them applies to this opening.
    if (beforeOpen_)
        beforeOpen_(*this);
    try {
        run(true);
    } catch (const DbError& e) {
        // close() leaves sql_ alone, so fail() can still take its label from the text.
        close();
        fail(e);
    }
    notify(Change::Opened);
    if (afterOpen_)
        afterOpen_(*this);
}

void Query::execSql() {
    close();
    try {
        run(false);
    } catch (const DbError& e) {
        fail(e);
    }
}

// May be called on a closed query, where it only resets state and tells nobody. Closed is sent
// last, when observers already see an inactive query without fields or rows.
void Query::close() {
    const bool wasActive = active_;
    editing_ = false;
    editBuffer_.clear();
    statement_.reset();
    fields_.clear();
    rows_.clear();
    rowCount_ = 0;
    current_ = -1;
    eof_ = bof_ = true;
    exhausted_ = false;
    if (database_)
        database_->unregisterDataSet(this);
    database_ = nullptr;
    active_ = false;
    if (wasActive)
        notify(Change::Closed);
}

// Sets exhausted_ at the end and also on an error, so a statement that failed is not stepped
// again. A streaming fetch touches rows_ only after step() has delivered a row, which is why the
// last row stays readable at the end.
bool Query::fetchOne() {
    if (exhausted_ || !statement_)
        return false;
    bool row;
    try {
        row = statement_->step();
    } catch (const DbError& e) {
        exhausted_ = true;
        fail(e);
    }
    if (!row) {
        exhausted_ = true;
        return false;
    }
    const size_t n = fields_.size();
    if (streaming_) {
        rows_.resize(n);
        for (size_t i = 0; i < n; ++i)
            statement_->read(int(i), &rows_[i]);
    } else {
        // The new row starts where the kept values end: with 3 columns and 2 rows held, base is 6
        // and the row fills 6 to 8.
        const size_t base = rows_.size();
        rows_.resize(base + n);
        for (size_t i = 0; i < n; ++i)
            statement_->read(int(i), &rows_[base + i]);
    }
    ++rowCount_;
    return true;
}

void Query::requireActive(const char* op) const {
    if (!active_)
        throw DbUsageError(
            QStringLiteral("Cannot perform %1 on a closed dataset").arg(QLatin1String(op)),
            statementForErrors());
}

void Query::postIfEditing() {
    if (editing_)
        post();
}

void Query::first() {
    requireActive("first");
    postIfEditing();
    // At current_ 0 the first row is still in the slot, so nothing needs to run again.
    if (streaming_ && current_ > 0) {
        // Only the current row is kept: start the statement over.
        statement_->rewind();
        exhausted_ = false;
        rowCount_ = 0;
        fetchOne();
    }
    current_ = rowCount_ > 0 ? 0 : -1;
    bof_ = true;
    eof_ = rowCount_ == 0;
}

// The end shows only on the step past the last row. With 2 rows, the first call moves current_
// from 0 to 1, and the second finds nothing, sets eof_ and leaves current_ at 1.
void Query::next() {
    requireActive("next");
    postIfEditing();
    if (eof_)
        return;
    if (current_ + 1 < rowCount_ || fetchOne()) {
        ++current_;
        bof_ = false;
    } else {
        eof_ = true;
    }
}

void Query::prior() {
    requireActive("prior");
    // Checked before posting, so a refused call leaves a pending edit as it was.
    if (streaming_)
        throw DbUsageError(QStringLiteral("Operation not allowed on a unidirectional dataset"),
                           statementForErrors());
    postIfEditing();
    if (current_ > 0) {
        --current_;
        eof_ = false;
        bof_ = false;
    } else {
        bof_ = true;
    }
}

void Query::last() {
    requireActive("last");
    postIfEditing();
    while (fetchOne()) {
    }
    current_ = rowCount_ - 1;
    eof_ = true;
    bof_ = rowCount_ == 0;
}

bool Query::isEmpty() const {
    return !active_ || rowCount_ == 0;
}

// A kept result is fetched to its end without moving current_, so the count costs memory for all
// its rows.
int Query::recordCount() {
    if (!active_)
        return 0;
    if (!streaming_ || !statement_) {
        while (fetchOne()) {
        }
        return rowCount_;
    }
    // Counting through the stream would lose the current row: ask the database instead.
    Database& db = AliasRegistry::resolve(databaseName_);
    Connection& conn = db.connection();
    // Works on a copy, since prepared_ shares its translation with the open statement and later
    // runs.
    Translation count = prepared_->translation;
    count.statements = {QStringLiteral("SELECT COUNT(*) FROM (") + count.statements.front() +
                        QStringLiteral(") pendrec_count")};
    try {
        std::unique_ptr<Statement> s =
            conn.statement(conn.prepareTranslation(count), 0, RowReading::None);
        s->bind(params_);
        Variant v;
        if (s->step())
            s->read(0, &v);
        return v.toInt();
    } catch (const DbError& e) {
        fail(e);
    }
}

// The reference points into rows_ or editBuffer_, so a later fetch, post or close may invalidate
// it. With 3 columns, column 2 of row 4 is at 4 * 3 + 2 = 14; in a streaming run the slot is 0 and
// it is at 2.
const Variant& Query::value(int i) const {
    if (i < 0 || i >= int(fields_.size()))
        return nullVariant();
    if (editing_)
        return editBuffer_[size_t(i)];
    if (!hasRow())
        return nullVariant();
    const size_t at = size_t(rowSlot()) * fields_.size() + size_t(i);
    Q_ASSERT(at < rows_.size());
    return rows_[at];
}

Field& Query::fieldByName(const QString& name) {
    if (Field* f = findField(name))
        return *f;
    throw DbUsageError(QStringLiteral("Field '%1' not found").arg(name), statementForErrors());
}

Field* Query::findField(const QString& name) {
    for (Field& f : fields_)
        if (f.fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QStringList Query::fieldNames() const {
    QStringList names;
    for (const Field& f : fields_)
        names.append(f.fieldName());
    return names;
}

void Query::edit() {
    requireActive("edit");
    if (editing_)
        return;
    if (!hasRow())
        throw DbUsageError(QStringLiteral("Cannot edit: the dataset has no current row"),
                           statementForErrors());
    const size_t n = fields_.size(), base = size_t(rowSlot()) * n;
    editBuffer_.assign(rows_.begin() + std::ptrdiff_t(base),
                       rows_.begin() + std::ptrdiff_t(base + n));
    editing_ = true;
}

void Query::setEditValue(int i, const Variant& v) {
    if (!editing_)
        throw DbUsageError(QStringLiteral("Dataset not in edit mode"), statementForErrors());
    if (i < 0 || i >= int(editBuffer_.size()))
        throw DbUsageError(QStringLiteral("Field index %1 out of range").arg(i),
                           statementForErrors());
    editBuffer_[size_t(i)] = v;
}

// Must run while current_ still names the edited row, as the buffer is copied back to that slot.
// Editing ends before observers are told, so they read the posted values from rows_.
void Query::post() {
    if (!editing_)
        return;
    const size_t n = fields_.size(), base = size_t(rowSlot()) * n;
    std::copy(editBuffer_.begin(), editBuffer_.end(), rows_.begin() + std::ptrdiff_t(base));
    editing_ = false;
    editBuffer_.clear();
    notify(Change::Posted);
}

void Query::cancel() {
    editing_ = false;
    editBuffer_.clear();
}

// Appends rows without moving current_. canFetchMore() is false for a streaming run, so the one
// row held there is not overwritten.
int Query::fetchMore(int count) {
    int got = 0;
    while (got < count && canFetchMore() && fetchOne())
        ++got;
    return got;
}

const Variant& Query::valueAt(int row, int i) const {
    if (streaming_ || row < 0 || row >= rowCount_ || i < 0 || i >= int(fields_.size()))
        return nullVariant();
    if (editing_ && row == current_)
        return editBuffer_[size_t(i)];
    return rows_[size_t(row) * fields_.size() + size_t(i)];
}

// Fetches until the wanted row is held or the result ends, then clamps: row 10 of a 4-row result
// lands on 3, and a negative row on 0. An empty result leaves position and flags unchanged.
void Query::moveTo(int row) {
    requireActive("moveTo");
    if (streaming_)
        throw DbError(QStringLiteral("Operation not allowed on a unidirectional dataset"),
                      statementForErrors());
    postIfEditing();
    while (row >= rowCount_ && fetchOne()) {
    }
    if (rowCount_ == 0)
        return;
    current_ = std::clamp(row, 0, rowCount_ - 1);
    bof_ = current_ == 0;
    eof_ = false;
}

// Ids count up from 1 and are not reused after a removal, so an old id cannot remove a later
// observer.
int Query::addObserver(Observer observer) {
    observers_.emplace_back(nextObserver_, std::move(observer));
    return nextObserver_++;
}

void Query::removeObserver(int id) {
    std::erase_if(observers_, [id](const auto& o) { return o.first == id; });
}

// Calls go through a copy of the list, so adding or removing observers meanwhile does not disturb
// the loop. One removed during the round by another is still told of this change.
void Query::notify(Change change) {
    // An observer may remove itself while being told.
    const auto observers = observers_;
    for (const auto& o : observers)
        o.second(change);
}

} // namespace pendrec::db
