#pragma once

#include <array>
#include <cstdint>

// A counting build (QUOREVAN_COUNT_WORK=1, made only for the benchmarks) tallies the work the
// devices are handed: the figures a lower bound of a frame is set from. Every other build
// compiles none of it.
#ifndef QUOREVAN_COUNT_WORK
#define QUOREVAN_COUNT_WORK 0
#endif

namespace quorevan {

// What a screen was asked to draw, sighted or blind.
struct ScreenWork {
    struct Shape {
        int width = 0;
        int height = 0;
        std::uint64_t draws = 0;
    };
    static constexpr int shapeCapacity = 16;

    std::array<Shape, shapeCapacity> shapes{};  // sprite draws by size, in order first drawn
    std::uint64_t otherDraws = 0;               // of sizes past the capacity
    std::uint64_t linePixels = 0;               // pixels of upright lines (the gauges)
    std::uint64_t pixels = 0;                   // single pixels set
    std::uint64_t glyphs = 0;                   // characters printed

    void sprite(int width, int height) {
        for (Shape& s : shapes) {
            if (s.draws == 0) {
                s.width = width;
                s.height = height;
            }
            if (s.width == width && s.height == height) {
                ++s.draws;
                return;
            }
        }
        ++otherDraws;
    }
};

}  // namespace quorevan
