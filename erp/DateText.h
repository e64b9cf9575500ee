#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovra {

// Date-times as the ERP stores them: ISO text "YYYY-MM-DD HH:MM:SS", handled as seconds since
// 1970-01-01 00:00:00 of the local civil calendar (no time zone arithmetic: the ERP has none).
namespace DateText {

// Accepts "YYYY-MM-DD", "YYYY-MM-DD HH:MM" and "YYYY-MM-DD HH:MM:SS" (a "T" may separate date and
// time; fractional seconds are ignored). Anything else, or an impossible date, gives nullopt.
std::optional<std::int64_t> parse(std::string_view text);
// The library's DateTime: days since 1899-12-30, the time of day as the fraction.
std::int64_t fromDelphiDays(double days);
std::string format(std::int64_t seconds);
std::string formatDate(std::int64_t seconds); // "YYYY-MM-DD 00:00:00"
std::int64_t dayNumber(std::int64_t seconds); // whole days since 1970-01-01
std::int64_t fromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// The local wall-clock time now.
std::int64_t now();

} // namespace DateText
} // namespace kovra
