#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "hosts/common/picture/Palette.hpp"
#include "platform/Screen.hpp"

namespace quorevan::host {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row
};

// The screen in the given colours, each pixel repeated `scaleX` times across and `scaleY`
// times down (5 x 6 gives the 4:3 picture of 1600 x 1200).
RgbImage screenImage(const Screen& screen, const std::array<Rgb, 4>& colours, int scaleX = 1, int scaleY = 1);

// Writes the image as an 8-bit RGB PNG. False when the stream fails; the caller owns the
// stream and says what failed.
bool writePng(std::FILE* out, const RgbImage& image);

// Writes a square of 0xAARRGGBB pixels (an icon) as an 8-bit RGBA PNG; false when the stream fails.
bool writeArgbPng(std::FILE* out, const std::vector<std::uint32_t>& argbPixels, int sizePixels);

}  // namespace quorevan::host
