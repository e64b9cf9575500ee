#pragma once

#include "erp/sqlite/KovraErp.h"
#include "erp/sqlite/SqliteExec.h"

#include <sqlite3.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A connection for the ERP tests, with the routines registered, and small helpers that run one
// statement and read its first value back.
class ErpTestDb {
public:
    explicit ErpTestDb(const std::string& path = ":memory:", bool withRoutines = true) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
        if (withRoutines && kovra::registerRoutines(db_) != SQLITE_OK)
            throw std::runtime_error("cannot register routines");
    }
    ~ErpTestDb() {
        if (db_)
            sqlite3_close(db_);
    }
    ErpTestDb(const ErpTestDb&) = delete;
    ErpTestDb& operator=(const ErpTestDb&) = delete;

    sqlite3* handle() const { return db_; }
    // Closes the connection; false when SQLite refuses (statements left open).
    bool close() {
        const int rc = sqlite3_close(db_);
        if (rc == SQLITE_OK)
            db_ = nullptr;
        return rc == SQLITE_OK;
    }

    void exec(const std::string& sql) { kovra::execOrThrow(db_, sql); }

    // Error text of a statement that is expected to fail; empty when it succeeded.
    std::string error(const std::string& sql) {
        char* msg = nullptr;
        std::string text;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK)
            text = msg ? msg : "?";
        sqlite3_free(msg);
        return text;
    }

    // All rows, every value as text (NULL as nullopt).
    std::vector<std::vector<std::optional<std::string>>> rows(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
        std::vector<std::vector<std::optional<std::string>>> out;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::vector<std::optional<std::string>> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_NULL)
                    row.emplace_back(std::nullopt);
                else
                    row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            }
            out.push_back(std::move(row));
        }
        const std::string err = sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(err + " in: " + sql);
        return out;
    }

    std::optional<std::string> text(const std::string& sql) {
        auto r = rows(sql);
        if (r.empty() || r[0].empty())
            return std::nullopt;
        return r[0][0];
    }
    std::optional<double> number(const std::string& sql) {
        const auto t = text(sql);
        if (!t)
            return std::nullopt;
        return std::stod(*t);
    }

private:
    sqlite3* db_ = nullptr;
};

// A fresh path under the build's temporary directory, removed with its owner.
class TempPath {
public:
    explicit TempPath(const std::string& name);
    ~TempPath();
    const std::string& str() const { return path_; }

private:
    std::string path_;
};
