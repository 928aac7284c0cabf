#include "hosts/common/picture/Palette.hpp"

#include <gtest/gtest.h>

#include <tuple>

#include "hosts/common/picture/Icon.hpp"
#include "images/Sprites.hpp"
#include "platform/Rng.hpp"

namespace quorevan::host {
namespace {

TEST(DisplayColours, ColourModeIsTheHighIntensityPalette) {
    const std::array<Rgb, 4> expected = {Rgb{0, 0, 0}, Rgb{0x55, 0xFF, 0xFF}, Rgb{0xFF, 0x55, 0xFF},
                                         Rgb{0xFF, 0xFF, 0xFF}};
    EXPECT_EQ(displayColours(DisplayMode::colour, 0, 1), expected);
    const std::array<Rgb, 4> other = {Rgb{0, 0, 0xAA}, Rgb{0x55, 0xFF, 0x55}, Rgb{0xFF, 0x55, 0x55},
                                      Rgb{0xFF, 0xFF, 0x55}};
    EXPECT_EQ(displayColours(DisplayMode::colour, 1, 0), other);
}

TEST(DisplayColours, PcColoursHaveTheirBrown) {
    const std::pair<int, Rgb> cases[] = {{0, {0, 0, 0}},          {1, {0, 0, 0xAA}},       {6, {0xAA, 0x55, 0}},
                                         {7, {0xAA, 0xAA, 0xAA}}, {8, {0x55, 0x55, 0x55}}, {14, {0xFF, 0xFF, 0x55}},
                                         {15, {0xFF, 0xFF, 0xFF}}};
    for (const auto& [index, rgb] : cases) EXPECT_EQ(pcColour(index), rgb) << index;
}

TEST(DisplayColours, GreyModeShowsThreeDistinctGreys) {
    const std::array<Rgb, 4> greys = displayColours(DisplayMode::grey, 0, 1);
    EXPECT_EQ(greys[0], (Rgb{0, 0, 0}));
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(greys[i].r, greys[i].g);
        EXPECT_EQ(greys[i].g, greys[i].b);
        for (std::size_t j = 0; j < i; ++j) EXPECT_GE(std::abs(greys[i].r - greys[j].r), 40) << i << " " << j;
    }
    // Light cyan, light red and white by their luminance; the palette number does not matter.
    EXPECT_EQ(greys[1].r, 204);
    EXPECT_EQ(greys[2].r, 136);
    EXPECT_EQ(greys[3].r, 255);
    EXPECT_EQ(displayColours(DisplayMode::grey, 0, 0), greys);
}

TEST(DisplayColours, TextModesShowTheClearedScreenBlack) {
    for (const DisplayMode mode : {DisplayMode::text, DisplayMode::text80}) {
        for (const Rgb& c : displayColours(mode, 0, 1)) EXPECT_EQ(c, (Rgb{0, 0, 0}));
    }
}

TEST(OverlayColours, ThePictureDimmedToAThirdAndTheGamesOwnInks) {
    struct Case {
        DisplayMode mode;
        int background, palette;
    };
    const Case cases[] = {{DisplayMode::colour, 0, 1}, {DisplayMode::colour, 1, 0}, {DisplayMode::grey, 0, 1}};
    for (const Case& c : cases) {
        const std::array<Rgb, 4> shown = displayColours(c.mode, c.background, c.palette);
        const auto colours = overlayColours(c.mode, c.background, c.palette);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(colours[i], shown[i]);
            EXPECT_EQ(colours[overlayInk + i], shown[i]);
            const Rgb dim = colours[overlayDimmed + i];
            for (const auto& [full, dimmed] : {std::pair{shown[i].r, dim.r}, {shown[i].g, dim.g}, {shown[i].b, dim.b}})
                EXPECT_NEAR(dimmed * 3, full, 1) << i;
        }
        // Text in the brightest ink stands out over the brightest colour dimmed, in colour and grey.
        const auto light = [](Rgb x) { return compositeGrey(x).r; };
        EXPECT_GE(light(colours[overlayInk + 3]) - light(colours[overlayDimmed + 3]), 150);
        EXPECT_GE(light(colours[overlayInk + 1]) - light(colours[overlayDimmed + 3]), 100);
    }
    EXPECT_EQ(overlayColours(DisplayMode::grey, 0, 0)[overlayDimmed + 3], (Rgb{85, 85, 85}));
}

TEST(OverlayColours, InATextModeTheInksAreTheStartingPalettes) {
    const auto colours = overlayColours(DisplayMode::text80, 0, 1);
    const auto start = displayColours(DisplayMode::colour, 0, 1);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(colours[i], (Rgb{0, 0, 0}));
        EXPECT_EQ(colours[overlayDimmed + i], (Rgb{0, 0, 0}));
        EXPECT_EQ(colours[overlayInk + i], start[i]);
    }
}

// The ship is 21 x 5. Each size: its box in the square, and the blocks each sprite pixel
// becomes (0: spread evenly, each icon pixel the mean of what it covers).
struct IconCase {
    int size;
    IconLayout layout;
};

constexpr std::uint32_t black = 0xFF000000u;
constexpr std::uint32_t rim = 0xFFFF55FFu;

std::uint32_t shipColour(int c) { return c == 1 ? 0xFF55FFFFu : c == 2 ? 0xFFFF55FFu : c == 3 ? 0xFFFFFFFFu : black; }

// The ship large and whole on a tile that fills the square: at 16 and 32 pixels as at 256.
TEST(ShipIcon, EverySizeIsTheWholeShipAcrossATile) {
    Screen scratch;
    Rng rng;
    Sprites sprites;
    buildSprites(sprites, scratch, rng);
    const Sprite& ship = sprites.ship;
    ASSERT_EQ(ship.width, 21);
    ASSERT_EQ(ship.height, 5);
    const IconCase cases[] = {
        {16, {1, 5, 14, 6, 0, 0, 1, 4}},       {32, {2, 10, 28, 12, 0, 0, 1, 7}},
        {48, {3, 14, 42, 20, 2, 4, 2, 11}},    {64, {4, 20, 56, 24, 0, 0, 2, 14}},
        {128, {11, 41, 105, 45, 5, 9, 4, 28}}, {256, {23, 83, 210, 90, 10, 18, 8, 56}},
    };
    for (const IconCase& k : cases) {
        SCOPED_TRACE(k.size);
        const IconLayout l = iconLayout(ship, k.size);
        const IconLayout& w = k.layout;
        ASSERT_EQ(std::tie(l.left, l.top, l.width, l.height, l.across, l.down, l.border, l.corner),
                  std::tie(w.left, w.top, w.width, w.height, w.across, w.down, w.border, w.corner));
        // The ship spans most of the square and keeps its shape, half as tall again as on the PC.
        EXPECT_GE(l.width * 100, k.size * 80);
        EXPECT_NEAR(static_cast<double>(l.width) / l.height, 21.0 / (5 * 1.2 * 1.5), 0.4);

        const std::vector<std::uint32_t> icon = shipIcon(k.size);
        ASSERT_EQ(icon.size(), static_cast<std::size_t>(k.size * k.size));
        const auto at = [&](int x, int y) { return icon[static_cast<std::size_t>(y * k.size + x)]; };
        // The tile fills the square: its rim on every edge, the corners rounded off.
        const int mid = k.size / 2;
        for (int b = 0; b < l.border; ++b) {
            EXPECT_EQ(at(b, mid), rim);
            EXPECT_EQ(at(k.size - 1 - b, mid), rim);
            EXPECT_EQ(at(mid, b), rim);
            EXPECT_EQ(at(mid, k.size - 1 - b), rim);
        }
        EXPECT_EQ(at(0, 0), 0u);
        EXPECT_EQ(at(k.size - 1, k.size - 1), 0u);

        double sum[3] = {0, 0, 0};
        double want[3] = {0, 0, 0};
        for (int y = l.border; y < k.size - l.border; ++y) {
            for (int x = l.border; x < k.size - l.border; ++x) {
                const bool inShip = x >= l.left && x < l.left + l.width && y >= l.top && y < l.top + l.height;
                const bool inCorner = std::min(x, k.size - 1 - x) < l.corner && std::min(y, k.size - 1 - y) < l.corner;
                if (!inShip) {
                    if (!inCorner) {
                        ASSERT_EQ(at(x, y), black) << x << "," << y;
                    }
                    continue;
                }
                const std::uint32_t p = at(x, y);
                for (int c = 0; c < 3; ++c) sum[c] += (p >> (16 - 8 * c)) & 0xFF;
                // A pixel that lies within one sprite pixel is that pixel's colour exactly.
                const int u = x - l.left, v = y - l.top;
                const int c0 = u * 21 / l.width, c1 = (u * 21 + 20) / l.width;
                const int r0 = v * 5 / l.height, r1 = (v * 5 + 4) / l.height;
                if (c0 == c1 && r0 == r1) {
                    ASSERT_EQ(p, shipColour(ship.at(c0, r0))) << x << "," << y;
                }
            }
        }
        // Nothing of the ship is left out: its box holds as much of each colour as the sprite.
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 21; ++x) {
                const std::uint32_t c = shipColour(ship.at(x, y));
                for (int i = 0; i < 3; ++i) want[i] += ((c >> (16 - 8 * i)) & 0xFF) / 105.0;
            }
        }
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(sum[i] / (l.width * l.height), want[i], 1.0) << i;
    }
}

TEST(ShipIcon, TheWindowIconIsTheSixtyFourPixelOne) {
    EXPECT_EQ(iconSize, 64);
    EXPECT_EQ(shipIcon(), shipIcon(64));
}

}  // namespace
}  // namespace quorevan::host
