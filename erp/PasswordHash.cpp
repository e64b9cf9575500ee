/*
 * Hashes passwords with PBKDF2 and answers login challenges, using OpenSSL for the cryptography.
 * make and matches handle the stored form, while answerChallenge proves knowledge of a password to
 * a server; both sides go through deriveKey, so a key derived for a challenge equals the stored
 * one when password, salt text and count agree. Keys and nonces are exchanged as hex text, which
 * fromHex turns back into fixed-size arrays. OpenSSL failures and malformed challenges throw,
 * whereas a malformed stored hash merely fails to match.
 */
#include "erp/PasswordHash.h"

#include <array>
#include <cstdlib>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <vector>

namespace kovra {

namespace {

constexpr std::size_t kKeyBytes = 32;
using Key = std::array<unsigned char, kKeyBytes>;
// The random bytes of a login challenge, as the server's sys.desafio makes them.
using Nonce = std::array<unsigned char, 16>;

std::string toHex(const unsigned char* bytes, std::size_t n) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 15];
    }
    return out;
}

int nibble(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The text must be exactly twice as long as out: 32 digits for a Nonce, 64 for a Key. A bad digit
// part way leaves out partly overwritten, so use it only when the result is true.
template <std::size_t N> bool fromHex(const std::string& hex, std::array<unsigned char, N>& out) {
    if (hex.size() != 2 * out.size())
        return false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return true;
}

Key deriveKey(std::string_view password, std::string_view salt, unsigned iterations) {
    Key key{};
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()),
                          static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                          static_cast<int>(key.size()), key.data()) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return key;
}

} // namespace

std::string PasswordHash::derive(std::string_view password, std::string_view salt,
                                 unsigned iterations) {
    const Key key = deriveKey(password, salt, iterations);
    return toHex(key.data(), key.size());
}

std::string PasswordHash::answerChallenge(std::string_view challenge, std::string_view password) {
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
        const auto colon = challenge.find(':', from);
        // For the last part colon is npos, and substr cuts the oversized length at the end of the
        // text. A trailing colon yields an empty part.
        parts.emplace_back(challenge.substr(from, colon - from));
        if (colon == std::string_view::npos)
            break;
        from = colon + 1;
    }
    Nonce nonce{};
    if ((parts.size() != 3 && parts.size() != 5) || !fromHex(parts[2], nonce))
        throw std::runtime_error("the server's login challenge is malformed");
    const auto count = [](const std::string& text) {
        // At most nine digits keeps the value at 999999999 or less, which fits the int that
        // OpenSSL takes. The digit test comes before stoul, which would accept a sign or trailing
        // letters.
        if (text.empty() || text.size() > 9 ||
            text.find_first_not_of("0123456789") != std::string::npos || std::stoul(text) == 0)
            throw std::runtime_error("the server's login challenge is malformed");
        return static_cast<unsigned>(std::stoul(text));
    };
    // The salt is used as its hex text, undecoded, just as make passes it to derive.
    const Key key = deriveKey(password, parts[0], count(parts[1]));
    const auto mac = [&key](const unsigned char* data, std::size_t n) {
        Key out{};
        unsigned int length = 0;
        if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data, n, out.data(),
                  &length) ||
            length != out.size())
            throw std::runtime_error("HMAC failed");
        return out;
    };
    const Key proof = mac(nonce.data(), nonce.size());
    std::string answer = toHex(proof.data(), proof.size());
    if (parts.size() == 5) {
        // The suffix makes the mask differ from the proof: with the nonce alone the two would be
        // equal, and the proof is sent in the same answer.
        std::vector<unsigned char> masking(nonce.begin(), nonce.end());
        for (const char c : std::string_view("renova"))
            masking.push_back(static_cast<unsigned char>(c));
        const Key mask = mac(masking.data(), masking.size());
        Key renewed = deriveKey(password, parts[3], count(parts[4]));
        for (std::size_t i = 0; i < renewed.size(); ++i)
            renewed[i] ^= mask[i];
        answer += ':' + toHex(renewed.data(), renewed.size());
    }
    return answer;
}

unsigned PasswordHash::defaultIterations() {
    if (const char* v = std::getenv("KOVRA_PASSWORD_ITERATIONS"); v && *v) {
        char* end = nullptr;
        const unsigned long n = std::strtoul(v, &end, 10);
        // Trailing characters, zero and anything over 100000000 fall through to the built-in count
        // instead of raising an error.
        if (*end == '\0' && n >= 1 && n <= 100000000)
            return static_cast<unsigned>(n);
    }
    return guidanceIterations;
}

PasswordHash PasswordHash::make(std::string_view password, unsigned iterations) {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("no random bytes for a password salt");
    PasswordHash h;
    h.salt = toHex(bytes, sizeof bytes);
    h.iterations = iterations;
    h.hash = derive(password, h.salt, iterations);
    return h;
}

bool PasswordHash::matches(std::string_view password) const {
    Key stored{};
    // Zero iterations or an empty salt means no usable hash is stored, so no password matches, not
    // even an empty one.
    if (iterations == 0 || salt.empty() || !fromHex(hash, stored))
        return false;
    const Key key = deriveKey(password, salt, iterations);
    return CRYPTO_memcmp(key.data(), stored.data(), key.size()) == 0;
}

} // namespace kovra
