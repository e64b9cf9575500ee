#pragma once

struct sqlite3;

namespace pendrec::db {

// The SQL functions through which the translated dialect gets Oracle's results: UPPER/LOWER over
// all of Unicode, SUBSTR's position rules, TO_CHAR/TO_DATE/TO_NUMBER with format models, TRUNC of
// dates and numbers, LPAD/RPAD. Registered under private names (OracleDialect::k...), so the
// host's and the ERP's own functions stay untouched.
class OracleFunctions {
public:
    static void registerAll(sqlite3* db);
    // Subtype that marks a text result never to be read back as a date (TO_CHAR's).
    static constexpr unsigned kPlainTextSubtype = 'T';
};

} // namespace pendrec::db
