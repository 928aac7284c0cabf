#pragma once

#include <cstdint>
#include <vector>

#include "platform/Screen.hpp"

namespace quorevan::host {

// The window icon's side, in pixels.
inline constexpr int iconSize = 64;

// The ship, drawn by the game's own image code, in the colours of the colour display, centred
// on a clear square of `sizePixels` a side. Each of the sprite's pixels becomes the same block
// of whole pixels, as near the PC's 5:6 proportions as whole numbers allow, so the icon stays
// sharp; a square narrower than the sprite keeps whole columns and leaves some out.
// Pixels are 0xAARRGGBB, row by row. Both the window icon and the installed icons are this.
std::vector<std::uint32_t> shipIcon(int sizePixels = iconSize);
std::vector<std::uint32_t> iconFromSprite(const Sprite& sprite, int sizePixels = iconSize);

}  // namespace quorevan::host
