#pragma once

struct sqlite3;

namespace kovra::Schema {

// Tables and views of the ERP, empty but for reference rows (error wording patterns, DUAL).
// Throws std::runtime_error on failure.
void createTables(sqlite3* db);
// Secondary indexes and the triggers that keep titles' settlement dates; created after a bulk
// load because maintaining them row by row is slower.
void createIndexes(sqlite3* db);

} // namespace kovra::Schema
