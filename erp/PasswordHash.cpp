#include "erp/PasswordHash.h"

#include <array>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <stdexcept>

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
    const auto first = challenge.find(':');
    const auto second = first == std::string_view::npos ? first : challenge.find(':', first + 1);
    Nonce nonce{};
    if (second == std::string_view::npos ||
        !fromHex(std::string(challenge.substr(second + 1)), nonce))
        throw std::runtime_error("the server's login challenge is malformed");
    const std::string_view salt = challenge.substr(0, first);
    const unsigned long iterations =
        std::stoul(std::string(challenge.substr(first + 1, second - first - 1)));
    const Key key = deriveKey(password, salt, static_cast<unsigned>(iterations));
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), nonce.data(), nonce.size(),
              mac, &length))
        throw std::runtime_error("the server's login challenge is malformed");
    return toHex(mac, length);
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
    if (iterations == 0 || salt.empty() || !fromHex(hash, stored))
        return false;
    const Key key = deriveKey(password, salt, iterations);
    return CRYPTO_memcmp(key.data(), stored.data(), key.size()) == 0;
}

} // namespace kovra
