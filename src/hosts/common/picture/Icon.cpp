#include "hosts/common/picture/Icon.hpp"

#include <algorithm>

#include "hosts/common/picture/Palette.hpp"
#include "images/Sprites.hpp"
#include "platform/Rng.hpp"

namespace quorevan::host {

std::vector<std::uint32_t> iconFromSprite(const Sprite& sprite, int sizePixels) {
    const int size = std::max(sizePixels, 0);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
    if (sprite.width <= 0 || sprite.height <= 0 || size == 0) return pixels;
    // Whole pixels across for each sprite column; down, the nearest whole number to 6/5 of
    // that, since the PC's pixels were a fifth taller than wide.
    const int across = size / sprite.width;
    const int down = std::clamp((across * 12 + 5) / 10, 1, std::max(1, size / sprite.height));
    const int width = across > 0 ? across * sprite.width : size;
    const int height = std::min(size, down * sprite.height);
    const int left = (size - width) / 2;
    const int top = (size - height) / 2;
    const auto colours = displayColours(DisplayMode::colour, 0, 1);
    for (int y = 0; y < height; ++y) {
        const int row = y / down;
        for (int x = 0; x < width; ++x) {
            const int column = across > 0 ? x / across : x * sprite.width / size;
            const int c = sprite.at(column, row);
            if (c == 0) continue;
            const Rgb rgb = colours[static_cast<std::size_t>(c & 3)];
            pixels[static_cast<std::size_t>((top + y) * size + left + x)] =
                0xFF000000u | (std::uint32_t{rgb.r} << 16) | (std::uint32_t{rgb.g} << 8) | rgb.b;
        }
    }
    return pixels;
}

std::vector<std::uint32_t> shipIcon(int sizePixels) {
    Screen scratch;
    Rng rng;
    Sprites sprites;
    buildSprites(sprites, scratch, rng);
    return iconFromSprite(sprites.ship, sizePixels);
}

}  // namespace quorevan::host
