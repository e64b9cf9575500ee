#pragma once

#include "erp/sqlite/SqliteApi.h"

#include <string>
#include <vector>

namespace kovra {

struct Session;

// One SQL function: its full dotted name as the library's SQL names it.
struct RoutineDef {
    const char* name;
    int argumentCount;
    int flags;
    void (*function)(sqlite3_context*, int, sqlite3_value**);
};

void addSessionRoutines(std::vector<RoutineDef>& out);
void addTitleValueRoutines(std::vector<RoutineDef>& out);
void addMessageRoutines(std::vector<RoutineDef>& out);
void addFormatRoutines(std::vector<RoutineDef>& out);
void addDelegatedLoginRoutines(std::vector<RoutineDef>& out);

// Registers every routine on the connection and creates its private IN-list scratch table.
// Returns an SQLite result code; on failure *error receives a message.
int registerAllRoutines(sqlite3* db, std::string* error);

Session& sessionOf(sqlite3_context* ctx);
// The local time of the connection's clock (shifted for tests), seconds as in DateText.
std::int64_t sessionNow(sqlite3_context* ctx);
void resultText(sqlite3_context* ctx, const std::string& text);
// Fails the routine with a message and SQLite's (extended) result code, which the calling
// statement then returns: a lock stays SQLITE_BUSY for whoever runs the statement.
void resultError(sqlite3_context* ctx, int code, const std::string& message);
// resultError with the connection's last error.
void resultLastError(sqlite3_context* ctx, sqlite3* db);
std::string valueText(sqlite3_value* v);

} // namespace kovra
