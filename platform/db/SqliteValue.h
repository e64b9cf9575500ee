#pragma once

#include "platform/variant/Variant.h"

struct sqlite3_stmt;

namespace pendrec::db {

// Conversions between Variants and SQLite values.
class SqliteValue {
public:
    // INTEGER -> Integer (Int64 beyond 32 bits), REAL -> Double, ISO date text -> Date,
    // other TEXT -> UString, BLOB -> blob, NULL -> Null.
    static void read(sqlite3_stmt* stmt, int column, Variant* out);
    // Empty text and Null/Empty bind NULL; a Date binds as ISO text; booleans as 0/1.
    // Returns the SQLite result code.
    static int bind(sqlite3_stmt* stmt, int index, const Variant& v);
};

} // namespace pendrec::db
