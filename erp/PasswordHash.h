#pragma once

#include <string>
#include <string_view>

namespace kovra {

// Salted, stretched password hashes as the ERP keeps them for logins and role passwords: only
// the salt, the iteration count and the derived key are ever stored.
struct PasswordHash {
    std::string salt; // hex
    unsigned iterations = 0;
    std::string hash; // hex

    static constexpr unsigned defaultIterations = 4096;

    // A fresh random salt (from the system's entropy source).
    static PasswordHash make(std::string_view password, unsigned iterations = defaultIterations);
    bool matches(std::string_view password) const;
};

} // namespace kovra
