/*
 * Writes pictures to a stream with the PNG writers and reads them back through libpng, so that the
 * comparison does not rest on the project's own code. One path takes a screen through its four
 * colours and a scale to RGB, the other an icon of ARGB words to a file with alpha. The remaining
 * tests expect false from a writer whose stream fails or whose pixel count does not fit the size.
 */
#include "hosts/common/picture/Png.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace quorevan::host {
namespace {

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
};

// Reads a PNG back through libpng's own decoder.
Decoded decode(std::FILE* file) {
    // The writer leaves the stream at its end, so reading must start over from the first byte.
    std::rewind(file);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_NE(png_image_begin_read_from_stdio(&image, file), 0) << image.message;
    image.format = PNG_FORMAT_RGB;
    Decoded out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    // libpng fills this memory directly as packed RGB bytes, so Rgb must stay three bytes in the
    // order r, g, b with no padding.
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    EXPECT_NE(png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr), 0) << image.message;
    return out;
}

TEST(Png, ScreenInItsColoursScaledFiveBySix) {
    Screen screen;
    screen.setMode(false);
    // Opposite corners and a point inside, each in its own colour, so that a flipped or shifted
    // picture shows.
    screen.setPixel(0, 0, 1);
    screen.setPixel(319, 199, 2);
    screen.setPixel(160, 100, 3);
    const std::array<Rgb, 4> colours = displayColours(DisplayMode::colour, 0, 1);

    const RgbImage image = screenImage(screen, colours, 5, 6);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
    ASSERT_TRUE(file);
    ASSERT_TRUE(writePng(file.get(), image));

    const Decoded back = decode(file.get());
    ASSERT_EQ(back.width, 1600);
    ASSERT_EQ(back.height, 1200);
    const auto at = [&](int x, int y) { return back.pixels[static_cast<std::size_t>(y * 1600 + x)]; };
    for (int y = 0; y < 1200; ++y) {
        for (int x = 0; x < 1600; ++x) {
            // Each screen pixel is a block 5 wide and 6 high: x 1599 / 5 = 319 and y 1199 / 6 =
            // 199, the last pixel.
            ASSERT_EQ(at(x, y), colours[screen.pixel(x / 5, y / 6)]) << x << "," << y;
        }
    }
    // The last pixel of the first block, then its right-hand neighbour, already background.
    EXPECT_EQ(at(4, 5), (Rgb{0x55, 0xFF, 0xFF}));
    EXPECT_EQ(at(5, 5), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(1599, 1199), (Rgb{0xFF, 0x55, 0xFF}));
}

TEST(Png, AFailingStreamIsReported) {
    // This device opens normally but fails writes for lack of space; with buffering, that may
    // surface only at a flush.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> full(std::fopen("/dev/full", "wb"), std::fclose);
    if (!full) GTEST_SKIP() << "no /dev/full here";
    Screen screen;
    EXPECT_FALSE(writePng(full.get(), screenImage(screen, displayColours(DisplayMode::grey, 0, 1))));
}

TEST(Png, IconKeepsItsColoursAndClearPixels) {
    const std::vector<std::uint32_t> icon = {0x00000000u, 0xFF55FFFFu, 0xFFFF55FFu, 0x80102030u};
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
    ASSERT_TRUE(file);
    ASSERT_TRUE(writeArgbPng(file.get(), icon, 2));
    std::rewind(file.get());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_stdio(&image, file.get()), 0) << image.message;
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 2u);
    image.format = PNG_FORMAT_ARGB;
    // Four pixels of four bytes, alpha first.
    std::vector<std::uint8_t> back(16);
    ASSERT_NE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr), 0) << image.message;
    for (std::size_t i = 0; i < icon.size(); ++i) {
        const std::uint32_t p = icon[i];
        if ((p >> 24) == 0) {
            EXPECT_EQ(back[i * 4], 0) << i;  // clear, whatever the colour
            continue;
        }
        EXPECT_EQ(back[i * 4], p >> 24) << i;
        // Colour is compared only where alpha is full; for 0x80102030 just the alpha, 0x80, is
        // checked.
        if ((p >> 24) == 0xFF) {
            EXPECT_EQ(back[i * 4 + 1], (p >> 16) & 0xFF) << i;
            EXPECT_EQ(back[i * 4 + 2], (p >> 8) & 0xFF) << i;
            EXPECT_EQ(back[i * 4 + 3], p & 0xFF) << i;
        }
    }
}

TEST(Png, AnIconOfTheWrongSizeIsRefused) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
    ASSERT_TRUE(file);
    EXPECT_FALSE(writeArgbPng(file.get(), std::vector<std::uint32_t>(3), 2));
    // No pixels does match a size of 0, yet an empty icon is refused too.
    EXPECT_FALSE(writeArgbPng(file.get(), {}, 0));
}

}  // namespace
}  // namespace quorevan::host
