#pragma once

#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/ParamParser.h"
#include "platform/db/Params.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace pendrec::db {

class Database;
class Statement;
class Connection;
struct PreparedText;

// A query on a database alias: SQL text as lines with ":name" parameters ("::" is a literal
// colon; nothing inside '...' or "..." is scanned; comments are scanned like any text).
// Rows are fetched lazily and kept, so the first rows are available at once and moving back
// costs nothing; a unidirectional query keeps only the current row (reports over huge results)
// and re-runs its statement on first().
class Query {
public:
    Query();
    explicit Query(const QString& databaseName);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Alias of the database component ("Data_Base"), resolved at open time.
    void setDatabaseName(const QString& alias) { databaseName_ = alias; }
    const QString& databaseName() const { return databaseName_; }

    // Setting the text closes the query and rebuilds the parameter list, keeping the values of
    // parameters still present (matched by name without regard to case).
    void setSql(const QStringList& lines);
    void setSql(const QString& text); // split at line breaks
    const QStringList& sql() const { return sql_; }
    QString sqlText() const { return sql_.join(QLatin1Char('\n')); }
    void addLine(const QString& line); // setSql(sql() + line)
    void clearSql() { setSql(QStringList()); }

    Params& params() { return params_; }
    const Params& params() const { return params_; }
    Param& paramByName(const QString& name) { return params_.byName(name); }

    void setBeforeOpen(std::function<void(Query&)> handler) { beforeOpen_ = std::move(handler); }
    void setAfterOpen(std::function<void(Query&)> handler) { afterOpen_ = std::move(handler); }
    // Takes effect at the next open; an open query keeps the mode it was opened with.
    void setUnidirectional(bool on) { unidirectional_ = on; }
    bool unidirectional() const { return unidirectional_; }

    // Runs the before-open handler, then the statement; positions on the first row.
    void open();
    // Runs a statement that returns no rows (DML, blocks, SET ROLE).
    void execSql();
    // Rows changed by the last execSql().
    int rowsAffected() const { return rowsAffected_; }
    void close();
    bool active() const { return active_; }

    int fieldCount() const { return int(fields_.size()); }
    Field& field(int i) { return fields_.at(i); }
    Field& fieldByName(const QString& name); // throws DbError "Field 'X' not found"
    Field* findField(const QString& name);
    QStringList fieldNames() const;

    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const;
    int recordCount(); // fetches every row (counts them for a unidirectional query)
    int recNo() const { return current_ + 1; } // 1-based; counts on for a unidirectional query

    // Local edits of the current row: a cache, never written back.
    void edit();
    void post();
    void cancel();
    bool editing() const { return editing_; }

    // The current row's value of column i (Null when there is no current row; at end of data
    // the last row stays current).
    const Variant& value(int i) const;

    // Random access to the rows fetched so far, for grids that read a result on demand.
    int fetchedCount() const { return active_ && !streaming_ ? rowCount_ : 0; }
    bool canFetchMore() const { return active_ && !streaming_ && !exhausted_; }
    // Fetches up to `count` more rows; returns how many came.
    int fetchMore(int count);
    // Value of column i in fetched row `row` (0-based), with a pending edit of that row.
    const Variant& valueAt(int row, int i) const;
    // Makes fetched row `row` (0-based) the current one, posting a pending edit first.
    void moveTo(int row);

    // What a data-aware control hears about: the query opened or closed, or a row's values
    // were posted. Observers are told before the after-open handler runs.
    enum class Change { Opened, Closed, Posted, Destroyed };
    using Observer = std::function<void(Change)>;
    int addObserver(Observer observer);
    void removeObserver(int id);

private:
    friend class Field;
    void setEditValue(int i, const Variant& v);
    bool fetchOne(); // appends the next row from the statement; false at its end
    void requireActive(const char* op) const;
    bool hasRow() const { return current_ >= 0 && current_ < rowCount_; }
    int rowSlot() const { return streaming_ ? 0 : current_; }
    void postIfEditing();
    void run(bool wantRows);
    std::shared_ptr<PreparedText> prepared(Connection& conn);
    QString statementForErrors() const;
    [[noreturn]] void fail(const DbError& e) const;
    void notify(Change change);

    QString databaseName_;
    QStringList sql_;
    Params params_;
    std::function<void(Query&)> beforeOpen_;
    std::function<void(Query&)> afterOpen_;
    bool unidirectional_ = false;
    bool streaming_ = false; // unidirectional as the active run was opened

    Database* database_ = nullptr; // while active
    std::unique_ptr<Statement> statement_;
    std::vector<Field> fields_;
    ParsedSql parsed_;
    std::shared_ptr<PreparedText> prepared_; // of parsed_ on the connection preparedConn_
    quint64 preparedConn_ = 0;
    std::vector<Variant> rows_; // kept rows, fieldCount() values each (one row, unidirectional)
    int rowCount_ = 0;          // rows fetched (unidirectional: so far; rows_ holds the last)
    int rowsAffected_ = 0;
    std::vector<Variant> editBuffer_;
    bool active_ = false;
    bool exhausted_ = false;
    bool eof_ = true;
    bool bof_ = true;
    bool editing_ = false;
    int current_ = -1;
    std::vector<std::pair<int, Observer>> observers_;
    int nextObserver_ = 1;
};

} // namespace pendrec::db
