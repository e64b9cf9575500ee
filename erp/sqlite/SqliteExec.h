#pragma once

// Runs SQL text over a plain SQLite handle for the ERP stand-in, its tools, tests and benchmarks:
// the one place that turns a failed sqlite3_exec into an exception.

#include <string>

struct sqlite3;

namespace kovra {

// Runs every statement of sql. On failure throws std::runtime_error with SQLite's message,
// prefixed by context ("context: message") or, without a context, followed by the statement
// ("message in: sql").
void execOrThrow(sqlite3* db, const std::string& sql, const char* context = nullptr);

} // namespace kovra
