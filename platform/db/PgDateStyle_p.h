#pragma once
// Internal to platform/db.

#include "platform/db/IsoDate.h"

namespace pendrec::db {

// How the server writes dates and timestamps as text: the output format and field order of the
// session's DateStyle, as libpq reports it after every change ("ISO, MDY", "SQL, DMY",
// "Postgres, DMY", "German, DMY"). A host's session keeps the style its host chose, so every
// result is read in the style it was written in.
struct PgDateStyle {
    enum class Output { Iso, Sql, Postgres, German };
    Output output = Output::Iso;
    bool dayFirst = false; // DMY; MDY and YMD put the month first (SQL and Postgres)

    // The parameter's value as libpq reports it; null or unknown reads as ISO.
    static PgDateStyle fromParameter(const char* dateStyle);

    // A date, timestamp or timestamptz as written in this style: "2025-04-13 08:05:09",
    // "13/04/2025 08:05:09", "Sun 13 Apr 08:05:09 2025", "13.04.2025 08:05:09", dates alone in
    // each. Fractions beyond milliseconds and a zone are dropped. False for what is no date of
    // the style (infinity, a date before Christ, another style's text).
    bool parse(const char* text, int length, IsoDate* out) const;
};

} // namespace pendrec::db
