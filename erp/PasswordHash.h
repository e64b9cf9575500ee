#pragma once

#include <string>
#include <string_view>

namespace kovra {

// Salted, stretched password hashes as the ERP keeps them for logins and role passwords: only
// the salt, the iteration count and the derived key are ever stored. PBKDF2-HMAC-SHA256 with a
// 32-byte key, the salt's hex text taken as the salt bytes, so that hashes stored by earlier
// demo databases keep verifying.
struct PasswordHash {
    std::string salt; // hex
    unsigned iterations = 0;
    std::string hash; // hex

    // OWASP's count for PBKDF2-HMAC-SHA256. Hashes made with fewer (4,096 before) still verify
    // and are made anew with the database's count at the user's next login.
    static constexpr unsigned guidanceIterations = 600000;
    // The count new hashes get: KOVRA_PASSWORD_ITERATIONS when it is set to a whole number (the
    // test suite sets a small one, so that its many logins stay fast), else the guidance.
    static unsigned defaultIterations();

    // A fresh random salt (from OpenSSL's generator). Throws std::runtime_error when the
    // generator cannot deliver.
    static PasswordHash make(std::string_view password, unsigned iterations);
    static PasswordHash make(std::string_view password) {
        return make(password, defaultIterations());
    }
    // Compares in constant time; false for a malformed stored hash.
    bool matches(std::string_view password) const;

    // The derived key, in lower-case hex.
    static std::string derive(std::string_view password, std::string_view salt,
                              unsigned iterations);
    // The answer to a server's login challenge "SALT:ITERATIONS:NONCE" (hex nonce): the hex
    // HMAC-SHA256 of the nonce keyed by the password's derived key, so the password itself never
    // travels. A challenge "SALT:ITERATIONS:NONCE:NEWSALT:NEWITERATIONS" asks for the stored hash
    // to be made anew: the answer is then "PROOF:KEY", KEY the new derived key XOR the
    // HMAC-SHA256 of the nonce and "renova" keyed by the old one, which only the server (that
    // holds the old key and the unlogged nonce) can take off. Throws std::runtime_error for a
    // malformed challenge.
    static std::string answerChallenge(std::string_view challenge, std::string_view password);
};

} // namespace kovra
