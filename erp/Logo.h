#pragma once

#include <cstdint>
#include <string>

namespace kovra {

// A company logo as Windows bitmap (BMP, 24 bits) bytes: a coloured plate with the company's
// initial and stripes, different for each variant.
std::string makeLogoBitmap(int variant, int width = 160, int height = 64);

} // namespace kovra
