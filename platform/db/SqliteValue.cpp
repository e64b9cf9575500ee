/*
 * Converts values in both directions between SQLite's storage classes and Variants. SQLite has no
 * date type, so dates travel as ISO text: bind() writes them that way, and read() recognizes such
 * text and turns it back into a date unless a subtype marks it as plain text. Empty text goes in
 * as NULL and therefore comes back as Null.
 */
#include "platform/db/SqliteValue.h"

#include "platform/db/IsoDate.h"
#include "platform/db/OracleFunctions.h"

#include <sqlite3.h>

namespace pendrec::db {

void SqliteValue::read(sqlite3_stmt* stmt, int col, Variant* out) {
    // One call into the connection per value; the sqlite3_value accessors below take no lock.
    // Safe as long as one thread uses the connection, which is how the library runs.
    sqlite3_value* v = sqlite3_column_value(stmt, col);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 i = sqlite3_value_int64(v);
        // 2147483647 still gives an int; 2147483648 needs the 64-bit form.
        if (i >= INT32_MIN && i <= INT32_MAX)
            *out = Variant(int(i));
        else
            *out = Variant(std::int64_t(i));
        return;
    }
    case SQLITE_FLOAT:
        *out = Variant(sqlite3_value_double(v));
        return;
    case SQLITE_TEXT: {
        // Text is fetched before its byte count, because fetching may convert the value and change
        // its length.
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const int n = sqlite3_value_bytes(v);
        IsoDate d;
        // Cheap tests come before the parse, and the lower length bound also protects the look at
        // p[4]. A bare date such as 2024-01-31 has 10 characters; one with time and milliseconds
        // has 23.
        if (n >= 10 && n <= 23 && p[4] == '-' && IsoDate::parse(p, n, &d) &&
            sqlite3_value_subtype(v) != OracleFunctions::kPlainTextSubtype)
            *out = Variant(DateTime(d.toDays()));
        else
            out->assignUtf8(p, n);
        return;
    }
    case SQLITE_BLOB: {
        const char* p = static_cast<const char*>(sqlite3_value_blob(v));
        *out = Variant::fromBlob(QByteArray(p, sqlite3_value_bytes(v)));
        return;
    }
    default:
        *out = Variant::null();
        return;
    }
}

int SqliteValue::bind(sqlite3_stmt* stmt, int i, const Variant& v) {
    switch (v.type()) {
    case VarType::Empty:
    case VarType::Null:
        return sqlite3_bind_null(stmt, i);
    case VarType::Boolean:
        return sqlite3_bind_int(stmt, i, v.toBool() ? 1 : 0);
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
        return sqlite3_bind_double(stmt, i, v.toDouble());
    case VarType::UInt64: {
        const double d = v.toDouble();
        // SQLite integers are signed and end near 9.223e18, so larger unsigned values are stored
        // as doubles, at the cost of exact low digits.
        if (d > 9.2e18)
            return sqlite3_bind_double(stmt, i, d);
        return sqlite3_bind_int64(stmt, i, v.toInt64());
    }
    case VarType::Date: {
        // Exactly 19 characters with no room for a terminator, so the length is passed explicitly.
        // SQLITE_TRANSIENT makes SQLite copy them before buf goes out of scope.
        char buf[19];
        IsoDate::fromDays(v.toDouble()).format(buf);
        return sqlite3_bind_text(stmt, i, buf, 19, SQLITE_TRANSIENT);
    }
    case VarType::String:
    case VarType::UString:
    case VarType::OleStr: {
        const QString s = v.toString();
        if (s.isEmpty()) // Oracle reads an empty text as NULL
            return sqlite3_bind_null(stmt, i);
        const QByteArray u = s.toUtf8();
        return sqlite3_bind_text(stmt, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    case VarType::Array: {
        const QByteArray b = v.toBlob(); // throws for an array of variants
        return sqlite3_bind_blob(stmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    default:
        return sqlite3_bind_int64(stmt, i, v.toInt64());
    }
}

} // namespace pendrec::db
