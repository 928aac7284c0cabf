#pragma once

#include <cstdint>
#include <vector>

#include "platform/Screen.hpp"

namespace quorevan::host {

// The window icon's side, in pixels.
inline constexpr int iconSize = 64;

// Where the ship goes in an icon of `size` pixels, and how: in whole blocks of `across` x `down`
// pixels a sprite pixel where they fit the ship wide enough (48, 128, 256), else spread evenly
// over the box and each icon pixel the share of the sprite's pixels it covers (16, 32, 64).
struct IconLayout {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int across = 0;  // 0: spread
    int down = 0;
    int border = 1;  // the rim's width
    int corner = 0;  // the tile's corner radius
};
IconLayout iconLayout(const Sprite& sprite, int size);

// The ship, drawn by the game's own image code, large and whole across a tile of the game's
// colours that fills the square: black with a magenta rim and rounded corners. The ship spans
// about seven eighths of the side, drawn half as tall again as the PC's 5:6 pixels would make
// it, so even at 16 pixels it is a wedge and not a line. Pixels are 0xAARRGGBB, row by row.
// Both the window icon and the installed icons are this.
std::vector<std::uint32_t> shipIcon(int sizePixels = iconSize);
std::vector<std::uint32_t> iconFromSprite(const Sprite& sprite, int sizePixels = iconSize);

}  // namespace quorevan::host
