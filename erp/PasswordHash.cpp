#include "erp/PasswordHash.h"

#include "erp/Sha256.h"

#include <fstream>
#include <random>

namespace kovra {

namespace {

std::string randomSaltHex() {
    unsigned char bytes[16] = {};
    std::ifstream urandom("/dev/urandom", std::ios::binary);
    if (!urandom.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
        std::random_device rd;
        for (auto& b : bytes)
            b = static_cast<unsigned char>(rd());
    }
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

bool equalConstantTime(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

PasswordHash PasswordHash::make(std::string_view password, unsigned iterations) {
    PasswordHash h;
    h.salt = randomSaltHex();
    h.iterations = iterations;
    h.hash = Sha256::hex(Sha256::pbkdf2(password, h.salt, iterations));
    return h;
}

bool PasswordHash::matches(std::string_view password) const {
    if (iterations == 0 || salt.empty() || hash.empty())
        return false;
    return equalConstantTime(Sha256::hex(Sha256::pbkdf2(password, salt, iterations)), hash);
}

} // namespace kovra
