#include "hosts/common/Palette.hpp"

#include <gtest/gtest.h>

#include "hosts/common/Icon.hpp"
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

TEST(WindowIcon, IsTheShipInItsColours) {
    Screen scratch;
    Rng rng;
    Sprites sprites;
    buildSprites(sprites, scratch, rng);
    const std::vector<std::uint32_t> icon = shipIcon();
    ASSERT_EQ(icon.size(), static_cast<std::size_t>(iconSize * iconSize));
    // Three pixels across for each of the ship's 21 columns, 3.6 rows for each of its 5 rows.
    const int left = (iconSize - 63) / 2, top = (iconSize - 18) / 2;
    int opaque = 0;
    for (int y = 0; y < iconSize; ++y) {
        for (int x = 0; x < iconSize; ++x) {
            const std::uint32_t p = icon[static_cast<std::size_t>(y * iconSize + x)];
            const bool inside = x >= left && x < left + 63 && y >= top && y < top + 18;
            const int c = inside ? sprites.ship.at((x - left) / 3, (y - top) * 5 / 18) : 0;
            const std::uint32_t expected = c == 1 ? 0xFF55FFFFu : c == 2 ? 0xFFFF55FFu : c == 3 ? 0xFFFFFFFFu : 0u;
            ASSERT_EQ(p, expected) << x << "," << y;
            opaque += p != 0;
        }
    }
    EXPECT_GT(opaque, 200);
}

}  // namespace
}  // namespace quorevan::host
