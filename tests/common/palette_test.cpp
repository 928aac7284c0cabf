#include "hosts/common/picture/Palette.hpp"

#include <gtest/gtest.h>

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

// The ship is 21 x 5. Each size: the blocks each sprite pixel becomes (0 across: whole
// columns picked, some left out) and the ship's place in the square.
struct IconCase {
    int size;
    int across;
    int down;
    int width;
    int height;
};

TEST(ShipIcon, EverySizeIsTheShipInWholePixelBlocks) {
    Screen scratch;
    Rng rng;
    Sprites sprites;
    buildSprites(sprites, scratch, rng);
    ASSERT_EQ(sprites.ship.width, 21);
    ASSERT_EQ(sprites.ship.height, 5);
    const IconCase cases[] = {
        {16, 0, 1, 16, 5},  {32, 1, 1, 21, 5},    {48, 2, 2, 42, 10},
        {64, 3, 4, 63, 20}, {128, 6, 7, 126, 35}, {256, 12, 14, 252, 70},
    };
    for (const IconCase& k : cases) {
        SCOPED_TRACE(k.size);
        const std::vector<std::uint32_t> icon = shipIcon(k.size);
        ASSERT_EQ(icon.size(), static_cast<std::size_t>(k.size * k.size));
        const int left = (k.size - k.width) / 2, top = (k.size - k.height) / 2;
        int opaque = 0;
        for (int y = 0; y < k.size; ++y) {
            for (int x = 0; x < k.size; ++x) {
                const std::uint32_t p = icon[static_cast<std::size_t>(y * k.size + x)];
                const bool inside = x >= left && x < left + k.width && y >= top && y < top + k.height;
                const int column = k.across > 0 ? (x - left) / k.across : (x - left) * 21 / k.size;
                const int c = inside ? sprites.ship.at(column, (y - top) / k.down) : 0;
                const std::uint32_t expected = c == 1 ? 0xFF55FFFFu : c == 2 ? 0xFFFF55FFu : c == 3 ? 0xFFFFFFFFu : 0u;
                ASSERT_EQ(p, expected) << x << "," << y;
                opaque += p != 0;
            }
        }
        EXPECT_GT(opaque, k.width * k.height / 3);
    }
}

TEST(ShipIcon, TheWindowIconIsTheSixtyFourPixelOne) {
    EXPECT_EQ(iconSize, 64);
    EXPECT_EQ(shipIcon(), shipIcon(64));
}

}  // namespace
}  // namespace quorevan::host
