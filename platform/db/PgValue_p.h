#pragma once
// Internal to platform/db.

#include "platform/db/PgDateStyle_p.h"
#include "platform/variant/Variant.h"

#include <QByteArray>

struct pg_result;

namespace pendrec::db {

// One parameter as libpq sends it.
struct PgParam {
    QByteArray value;
    unsigned type = 0; // OID; 0 lets the server infer it from the statement
    // The type sent where the statement cannot give one (":X IS NULL" alone): the value's own,
    // text for a text or a null, as Oracle takes a null it cannot place.
    unsigned fallback = 25;
    int format = 0; // 0 text, 1 binary
    bool null = true;
};

// Conversions between Variants and PostgreSQL values (text format, except bytea parameters).
class PgValue {
public:
    // Integers -> Integer (Int64 beyond 32 bits); numeric with a fraction, float -> Double;
    // timestamp/date -> Date, read in the style the result was written in; bool -> Boolean;
    // bytea -> blob; void and NULL -> Null; other types -> UString.
    static void read(const pg_result* res, int row, int column, const PgDateStyle& dateStyle,
                     Variant* out);
    // Whole numbers (integers, and doubles without a fraction) as int4, or int8 beyond its
    // range; other doubles as numeric; a Date as timestamp; text untyped. Empty text and
    // Null/Empty are NULL, as in Oracle. Throws VariantError for a value no column takes.
    static PgParam bind(const Variant& v);
};

} // namespace pendrec::db
