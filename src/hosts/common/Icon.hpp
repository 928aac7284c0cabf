#pragma once

#include <cstdint>
#include <vector>

#include "platform/Screen.hpp"

namespace quorevan::host {

inline constexpr int iconSize = 64;

// The window icon: the game's ship, drawn by the game's own image code, in the colours of
// the colour display, in the PC's pixel proportions and centred on a clear square.
// Pixels are 0xAARRGGBB, row by row.
std::vector<std::uint32_t> shipIcon();
std::vector<std::uint32_t> iconFromSprite(const Sprite& sprite);

}  // namespace quorevan::host
