/*
 * Hands SQL text to SQLite and reports a failure as an exception.
 */
#include "erp/sqlite/SqliteExec.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace kovra {

void execOrThrow(sqlite3* db, const std::string& sql, const char* context) {
    char* raw = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &raw) == SQLITE_OK)
        return;
    // SQLite allocated the message, so sqlite3_free must release it, also while the throw unwinds.
    const std::unique_ptr<char, decltype(&sqlite3_free)> msg(raw, &sqlite3_free);
    const std::string text = msg ? msg.get() : "unknown error";
    throw std::runtime_error(context ? std::string(context) + ": " + text : text + " in: " + sql);
}

} // namespace kovra
