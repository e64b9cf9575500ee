#pragma once

// The ERP database stand-in on SQLite: the demo database file and the routines that the report
// library calls, for tools and tests that use them in-process. Nothing here includes sqlite3.h.

#include "erp/DemoOptions.h"

#include <cstdint>
#include <string>

struct sqlite3;

namespace kovra {

// Creates the database file with the schema and deterministic demo data: the same titles, seed and
// options (reference date included) give the same data. Writes to a temporary file first and
// renames it, so a half-written database never carries the final name; without overwrite, a file
// that another process created meanwhile is kept and this call throws. The database uses WAL
// journaling, so its readers never wait for its writer nor the writer for them. The demo password
// comes from options.demoPassword or, when that is empty, from KOVRA_DEMO_PASSWORD; without either
// it throws before writing anything. Throws std::runtime_error.
DemoSummary createDemoDatabase(const std::string& path, long long titles, std::uint64_t seed,
                               const DemoOptions& options = DemoOptions::fromEnvironment());

// How long a connection of the ERP tools waits for a lock another connection holds before it
// gives up with "database is locked" (sqlite3_busy_timeout).
constexpr int busyTimeoutMs = 5000;

// Registers the ERP routines on a connection and creates its private IN-list table
// "KOVRA.CLAUSULA_IN". Returns an SQLite result code.
int registerRoutines(sqlite3* db);

// For the demo: arms the online accounting check on a connection whose routines are registered,
// so that every write into its "KOVRA.CLAUSULA_IN" (the report does one before each run) fails
// with the check's "CTB_ONLINE" error and leaves that many inconsistencies to record. A count of
// 0 or less disarms it. Returns an SQLite result code.
int armAccountingFailure(sqlite3* db, int inconsistencies);

} // namespace kovra

extern "C" {
// The same as kovra::registerRoutines, for C callers and static registration.
int kovra_erp_register(sqlite3* db);
}
