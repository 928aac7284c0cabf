/*
 * Draws an icon by supersampling. iconLayout first fixes, in whole pixels, where the sprite goes;
 * iconFromSprite then tests a grid of points in each pixel against the tile, its rim and the
 * sprite, and averages what they hit into one ARGB value. shipIcon has the game build its sprites
 * and sends the ship down the same path.
 */
#include "hosts/common/picture/Icon.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "hosts/common/picture/Palette.hpp"
#include "images/Sprites.hpp"
#include "platform/Rng.hpp"

namespace quorevan::host {

namespace {

// How much of the side the ship spans, and how much taller than the PC showed it.
constexpr double shipShare = 0.88;
constexpr double tallerBy = 1.5;
// Each icon pixel is the mean of this many by this many samples.
constexpr int samples = 16;

// Serves both as one colour, with channels from 0 to 1, and as a running sum, where `a` counts the
// samples that hit the tile.
struct Colour {
    double r = 0, g = 0, b = 0, a = 0;
};

Colour opaque(const Rgb& rgb) { return {rgb.r / 255.0, rgb.g / 255.0, rgb.b / 255.0, 1.0}; }

// Inside the square less `inset` all round, with corners rounded by `radius` less the inset.
bool insideTile(double x, double y, double size, double inset, double radius) {
    const double low = inset, high = size - inset;
    // At size 1 a border of 1 puts low at 1 and high at 0; returning here keeps std::clamp from
    // being given crossed bounds.
    if (x < low || x >= high || y < low || y >= high) return false;
    // Shrinking the radius with the inset gives the rim's outer and inner arcs the same centre, so
    // the rim keeps its width round a corner.
    const double r = std::max(radius - inset, 0.0);
    // The nearest point of the rectangle spanned by the corner centres. Away from the corners it
    // differs on one axis at most, by no more than r, so only corner points can fail the test.
    const double cx = std::clamp(x, low + r, high - r), cy = std::clamp(y, low + r, high - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

}  // namespace

IconLayout iconLayout(const Sprite& sprite, int size) {
    IconLayout l;
    if (sprite.width <= 0 || sprite.height <= 0 || size <= 0) return l;
    l.border = std::max(1, static_cast<int>(std::lround(size / 32.0)));
    l.corner = static_cast<int>(std::lround(size * 0.22));
    // Whole blocks where they keep the ship as wide as the share less a sixteenth.
    const int across = static_cast<int>(size * shipShare) / sprite.width;
    // A sprite 20 wide at size 48 gets blocks of 42 / 20 = 2, and 40 pixels pass the minimum of
    // 39.24. At size 64 the blocks are still 2, but 40 is under 52.32, so the sprite is spread
    // instead.
    if (across >= 2 && across * sprite.width >= size * (shipShare - 1.0 / 16)) {
        l.across = across;
        // The PC's pixels were a fifth taller than wide.
        l.down = static_cast<int>(std::lround(across * 1.2 * tallerBy));
        l.width = across * sprite.width;
        l.height = l.down * sprite.height;
    } else {
        l.width = static_cast<int>(std::lround(size * shipShare));
        // Taken from the rounded width, so that the box keeps the sprite's shape.
        l.height = static_cast<int>(std::lround(l.width * 1.2 * tallerBy * sprite.height / sprite.width));
    }
    l.left = (size - l.width) / 2;
    l.top = (size - l.height) / 2;
    return l;
}

std::vector<std::uint32_t> iconFromSprite(const Sprite& sprite, int sizePixels) {
    const int size = std::max(sizePixels, 0);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
    // An empty sprite leaves the whole square transparent, without even the tile.
    if (sprite.width <= 0 || sprite.height <= 0 || size == 0) return pixels;
    const IconLayout l = iconLayout(sprite, size);
    const auto palette = displayColours(DisplayMode::colour, 0, 1);
    std::array<Colour, 4> colours{};
    for (std::size_t c = 0; c < colours.size(); ++c) colours[c] = opaque(palette[c]);
    const Colour rim = colours[2];
    const double side = size;

    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Colour sum;
            for (int j = 0; j < samples; ++j) {
                for (int i = 0; i < samples; ++i) {
                    // Samples sit at the centres of their cells, from 1/32 to 31/32 of the pixel,
                    // never on its edge.
                    const double sx = x + (i + 0.5) / samples, sy = y + (j + 0.5) / samples;
                    if (!insideTile(sx, sy, side, 0, l.corner)) continue;
                    Colour c = insideTile(sx, sy, side, l.border, l.corner) ? colours[0] : rim;
                    const double u = sx - l.left, v = sy - l.top;
                    if (u >= 0 && u < l.width && v >= 0 && v < l.height) {
                        const int column = static_cast<int>(u * sprite.width / l.width);
                        const int row = static_cast<int>(v * sprite.height / l.height);
                        // The sprite's colour 0 is see-through: the tile or rim colour chosen
                        // above stays.
                        if (const int n = sprite.at(column, row) & 3; n != 0) c = colours[static_cast<std::size_t>(n)];
                    }
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                    sum.a += 1;
                }
            }
            if (sum.a == 0) continue;
            // Dividing by the samples hit, not by all 256, keeps edge colours at full strength;
            // only alpha carries the coverage. With 64 hits alpha is 64 and the colour is not
            // darkened.
            const auto channel = [&](double v) { return static_cast<std::uint32_t>(std::lround(255.0 * v / sum.a)); };
            const auto alpha = static_cast<std::uint32_t>(std::lround(255.0 * sum.a / (samples * samples)));
            pixels[static_cast<std::size_t>(y * size + x)] =
                (alpha << 24) | (channel(sum.r) << 16) | (channel(sum.g) << 8) | channel(sum.b);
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
