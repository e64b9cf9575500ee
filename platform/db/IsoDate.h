#pragma once

#include <cstdint>

namespace pendrec::db {

// Broken-down date-time as stored by the database: ISO-8601 text "YYYY-MM-DD HH:MM:SS".
struct IsoDate {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;

    // Accepts "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" (or 'T' between) with optional ".fff".
    static bool parse(const char* s, int len, IsoDate* out);
    // Writes "YYYY-MM-DD HH:MM:SS" (19 characters, no terminator) into buf.
    void format(char* buf) const;

    static bool validDate(int y, int m, int d);
    // Days since 1899-12-30 (proleptic Gregorian calendar).
    static std::int64_t daysFromCivil(int y, int m, int d);
    static void civilFromDays(std::int64_t days, int* y, int* m, int* d);

    // Day count with the time as fraction (negative days subtract it, as DateTime counts).
    double toDays() const;
    static IsoDate fromDays(double days);
};

} // namespace pendrec::db
