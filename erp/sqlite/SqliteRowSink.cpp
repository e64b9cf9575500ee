/*
 * Writes rows as inserts on one SQLite connection. The method table builds and prepares an INSERT
 * in a writer that the sink owns; the caller binds one value per column, left to right, and ends
 * the row with run. A failed prepare or step throws.
 */
#include "erp/sqlite/SqliteRowSink.h"

#include <sqlite3.h>

#include <stdexcept>

namespace kovra {

namespace {

class SqliteInsert : public RowWriter {
public:
    SqliteInsert(sqlite3* db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error("demo database: " + std::string(sqlite3_errmsg(db)));
    }
    ~SqliteInsert() override { sqlite3_finalize(stmt_); }
    SqliteInsert(const SqliteInsert&) = delete;
    SqliteInsert& operator=(const SqliteInsert&) = delete;

    // The bind calls share n_, the count of values bound so far. SQLite numbers parameters from 1,
    // so it is raised before use.
    RowWriter& i(long long v) override {
        sqlite3_bind_int64(stmt_, ++n_, v);
        return *this;
    }
    RowWriter& d(double v) override {
        sqlite3_bind_double(stmt_, ++n_, v);
        return *this;
    }
    RowWriter& money(long long cents) override { return d(static_cast<double>(cents) / 100.0); }
    RowWriter& t(const std::string& v) override {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, as v may be gone before run.
        sqlite3_bind_text(stmt_, ++n_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    RowWriter& blob(const std::string& v) override {
        sqlite3_bind_blob(stmt_, ++n_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    RowWriter& null() override {
        sqlite3_bind_null(stmt_, ++n_);
        return *this;
    }
    void run() override {
        if (sqlite3_step(stmt_) != SQLITE_DONE)
            throw std::runtime_error("demo database: " + std::string(sqlite3_errmsg(db_)));
        // A reset keeps the old bindings, so the next row must bind every column again, nulls
        // included.
        sqlite3_reset(stmt_);
        n_ = 0;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    int n_ = 0;
};

} // namespace

SqliteRowSink::~SqliteRowSink() = default;

RowWriter& SqliteRowSink::table(const std::string& name, int columnCount,
                                const std::vector<std::string>& columns) {
    std::string sql = "INSERT INTO \"" + name + "\"";
    // Named columns override columnCount: for A and B the text ends in (A, B) VALUES (?,?).
    if (!columns.empty()) {
        sql += " (";
        for (std::size_t k = 0; k < columns.size(); ++k)
            sql += (k ? ", " : "") + columns[k];
        sql += ")";
        columnCount = static_cast<int>(columns.size());
    }
    sql += " VALUES (";
    for (int k = 0; k < columnCount; ++k)
        sql += k ? ",?" : "?";
    sql += ")";
    // Held by pointer, a writer keeps its address when the vector grows, so references returned
    // earlier stay valid.
    writers_.push_back(std::make_unique<SqliteInsert>(db_, sql));
    return *writers_.back();
}

// Finalizes the statements; references obtained from table are dead afterwards.
void SqliteRowSink::finish() {
    writers_.clear();
}

} // namespace kovra
