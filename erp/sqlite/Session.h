#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovra {

// What an Oracle session would keep for one connection: its login, enabled role, current company,
// clock shift for tests, and the inconsistencies of its last failed accounting check. Shared by
// every routine registered on the connection; freed with the last of them.
struct Session {
    struct Inconsistency {
        std::optional<double> company;
        std::string date;
        std::int64_t key = 0;
        std::string kind;
        std::string document;
        std::string description;
    };

    // Computed values of one title at one date; reused while nothing in the database changed,
    // because the report asks for five values of the same title in a row.
    struct TitleValues {
        bool found = false;
        bool cheque = false;
        double open = 0, interest = 0, fine = 0, discount = 0, updated = 0;
    };
    struct TitleCache {
        bool valid = false;
        std::int64_t key = 0;
        std::int64_t date = 0;
        std::int64_t changes = 0;
        unsigned version = 0;
        TitleValues values;
    };

    // The last base date a value routine was given, already read.
    struct DateMemo {
        bool valid = false;
        bool isText = false;
        std::string text;
        double number = 0;
        std::int64_t seconds = 0;
        std::string iso;
    };

    int references = 0;
    std::optional<std::string> user;
    std::optional<std::string> role;
    bool nlsSet = false;
    std::optional<double> company;
    double clockOffsetDays = 0;
    std::vector<Inconsistency> pendingInconsistencies;
    TitleCache titleCache;
    DateMemo dateMemo;
};

} // namespace kovra
