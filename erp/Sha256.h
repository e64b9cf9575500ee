#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kovra {

// SHA-256 (FIPS 180-4), enough for salted password hashes and data checksums.
class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    void add(const void* data, std::size_t size);
    void add(std::string_view text) { add(text.data(), text.size()); }
    Digest finish();

    static Digest hash(std::string_view text);
    static std::string hex(const Digest& digest);
    static Digest hmac(std::string_view key, std::string_view message);
    // PBKDF2-HMAC-SHA256 with a 32-byte output.
    static Digest pbkdf2(std::string_view password, std::string_view salt, unsigned iterations);

private:
    void block(const std::uint8_t* p);

    std::uint32_t h_[8];
    std::uint8_t buffer_[64];
    std::size_t buffered_ = 0;
    std::uint64_t length_ = 0;
};

} // namespace kovra
