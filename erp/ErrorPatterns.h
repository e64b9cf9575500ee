#pragma once

#include <string>

namespace kovra {

// One row of KOVRA.MENSAGEM_ERRO: the first pattern (by sequence) that occurs in an error text,
// ignoring case, gives the message the user sees.
struct ErrorPattern {
    int sequence;
    const char* pattern;
    const char* message;
    bool postgresOnly; // the wording of PostgreSQL's own messages
};

// The INSERT of every pattern into table (its dotted name as that database spells it); the
// PostgreSQL-only rows when postgres. Raw newlines in the literals, which both databases keep.
std::string errorPatternsSql(const std::string& table, bool postgres);

} // namespace kovra
