#pragma once

#include <array>
#include <cstdint>

namespace quorevan {

// One 8x8 glyph: rows top to bottom, bit 7 of each byte is the leftmost pixel.
using Glyph = std::array<std::uint8_t, 8>;

// The glyph for a character code 0-255; codes without a design are blank.
const Glyph& glyphFor(unsigned char code);

}  // namespace quorevan
