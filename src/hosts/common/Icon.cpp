#include "hosts/common/Icon.hpp"

#include <algorithm>

#include "hosts/common/Palette.hpp"
#include "images/Sprites.hpp"
#include "platform/Rng.hpp"

namespace quorevan::host {

std::vector<std::uint32_t> iconFromSprite(const Sprite& sprite) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(iconSize * iconSize), 0);
    if (sprite.width <= 0 || sprite.height <= 0) return pixels;
    // Whole pixels across; rows 1.2 times as tall, as on the PC's screen.
    const int across = std::max(1, iconSize / sprite.width);
    const int width = across * sprite.width;
    const int height = std::min(iconSize, (width * sprite.height * 6 + 2 * sprite.width) / (5 * sprite.width));
    const int left = (iconSize - width) / 2;
    const int top = (iconSize - height) / 2;
    const auto colours = displayColours(DisplayMode::colour, 0, 1);
    for (int y = 0; y < height; ++y) {
        const int row = y * sprite.height / height;
        for (int x = 0; x < width; ++x) {
            const int c = sprite.at(x / across, row);
            if (c == 0) continue;
            const Rgb rgb = colours[static_cast<std::size_t>(c & 3)];
            pixels[static_cast<std::size_t>((top + y) * iconSize + left + x)] =
                0xFF000000u | (std::uint32_t{rgb.r} << 16) | (std::uint32_t{rgb.g} << 8) | rgb.b;
        }
    }
    return pixels;
}

std::vector<std::uint32_t> shipIcon() {
    Screen scratch;
    Rng rng;
    Sprites sprites;
    buildSprites(sprites, scratch, rng);
    return iconFromSprite(sprites.ship);
}

}  // namespace quorevan::host
