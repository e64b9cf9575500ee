/*
 * Draws a small company logo in memory as an uncompressed 24-bit BMP. makeLogoBitmap writes the 54
 * header bytes through the little-endian helpers, then computes the colour of each pixel from its
 * position, the variant and the letter grid. It touches no file and keeps no state, so equal
 * arguments give equal bytes.
 */
#include "erp/Logo.h"

#include <cstdint>

namespace kovra {

namespace {

void put16(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
}
void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// A block letter "K" on a grid of 5 x 7 cells.
bool letterCell(int cx, int cy) {
    static const char* rows[7] = {"X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"};
    return rows[cy][cx] == 'X';
}

} // namespace

std::string makeLogoBitmap(int variant, int width, int height) {
    static const std::uint8_t palette[][3] = {{0x1f, 0x4e, 0x9a}, {0x2e, 0x7d, 0x32},
                                              {0xc6, 0x28, 0x28}, {0x6a, 0x1b, 0x9a},
                                              {0xef, 0x6c, 0x00}, {0x00, 0x69, 0x7c}};
    const auto* base = palette[variant % 6];
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16,
    // while the default 160 needs 480 and gets no padding.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const std::uint32_t imageSize = static_cast<std::uint32_t>(rowBytes * height);
    std::string bmp;
    bmp += "BM";
    put32(bmp, 54 + imageSize);
    put32(bmp, 0);
    put32(bmp, 54);
    put32(bmp, 40);
    put32(bmp, static_cast<std::uint32_t>(width));
    put32(bmp, static_cast<std::uint32_t>(height));
    put16(bmp, 1);
    put16(bmp, 24);
    put32(bmp, 0);
    put32(bmp, imageSize);
    put32(bmp, 2835);
    put32(bmp, 2835);
    put32(bmp, 0);
    put32(bmp, 0);
    // The default height of 64 gives cells of 7 pixels, so the letter's grid covers x 7 to 41 and
    // y 7 to 55.
    const int cell = height / 9;
    for (int y = height - 1; y >= 0; --y) { // bottom-up rows
        std::string row;
        for (int x = 0; x < width; ++x) {
            std::uint8_t r = base[0], g = base[1], b = base[2];
            const int lx = x - cell, ly = y - cell;
            // Below a height of 9 the cell is 0, and the range test fails before the division by
            // it.
            const bool inLetter = lx >= 0 && ly >= 0 && lx < 5 * cell && ly < 7 * cell &&
                                  letterCell(lx / cell, ly / cell);
            if (inLetter) {
                r = g = b = 0xff;
            } else if (x > 7 * cell && ((x + y + variant * 7) / 6) % 3 == 0) {
                // Halving and adding 0x60 pulls the colour towards a pale grey and peaks at 127 +
                // 96 = 223, so no channel overflows; 0x1f becomes 15 + 96 = 111.
                r = static_cast<std::uint8_t>(r / 2 + 0x60);
                g = static_cast<std::uint8_t>(g / 2 + 0x60);
                b = static_cast<std::uint8_t>(b / 2 + 0x60);
            }
            row += static_cast<char>(b);
            row += static_cast<char>(g);
            row += static_cast<char>(r);
        }
        row.resize(static_cast<std::size_t>(rowBytes), '\0');
        bmp += row;
    }
    return bmp;
}

} // namespace kovra
