#include "hosts/common/Geometry.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorevan::host {
namespace {

TEST(WindowGeometry, WholeScalesAreFourByThree) {
    const std::pair<int, Size> cases[] = {{1, {267, 200}},  {2, {533, 400}},   {3, {800, 600}},
                                          {4, {1067, 800}}, {6, {1600, 1200}}, {16, {4267, 3200}}};
    for (const auto& [scale, size] : cases) EXPECT_EQ(windowSizeForScale(scale), size) << scale;
}

TEST(WindowGeometry, DefaultSizeFitsTheDesktop) {
    const std::pair<Size, Size> cases[] = {
        {{1920, 1050}, {1067, 800}},   // a full-HD desktop below its panel
        {{1366, 738}, {800, 600}},     // a small laptop
        {{3840, 2100}, {2400, 1800}},  // 4K without desktop scaling
        {{2560, 1380}, {1600, 1200}},  // where the pixels come out at exactly 5 by 6
        {{640, 400}, {267, 200}},      // below two scales: the smallest window
        {{200, 100}, {267, 200}},
    };
    for (const auto& [desktop, size] : cases) {
        EXPECT_EQ(defaultWindowSize(desktop), size) << desktop.width << "x" << desktop.height;
    }
}

TEST(PictureGeometry, LargestWholeVerticalScaleCentredWithBars) {
    const std::pair<Size, Rect> cases[] = {
        {{800, 600}, {0, 0, 800, 600}},         // exactly three times
        {{1100, 700}, {150, 50, 800, 600}},     // bars on all sides
        {{1920, 1080}, {293, 40, 1333, 1000}},  // fullscreen full HD: five times, bars left and right
        {{1067, 1000}, {0, 100, 1067, 800}},    // too narrow for five: four, bars above and below
        {{1600, 1200}, {0, 0, 1600, 1200}},     // 5 by 6: whole numbers both ways
        {{400, 1000}, {66, 400, 267, 200}},     // narrow and tall: scale 1
        {{200, 300}, {0, 75, 200, 150}},        // under one scale: the largest 4:3 that fits
        {{300, 150}, {50, 0, 200, 150}},
    };
    for (const auto& [drawable, rect] : cases) {
        EXPECT_EQ(pictureRect(drawable), rect) << drawable.width << "x" << drawable.height;
    }
}

TEST(PictureGeometry, NearestPixelsAreSharpAndEven) {
    // Every source pixel is shown, in order, as a run whose width differs by at most one.
    for (const int length : {267, 533, 800, 1067, 1333, 1600, 200, 600, 1000, 150}) {
        const int source = length == 200 || length == 600 || length == 1000 || length == 150 ? 200 : 320;
        const std::vector<int> map = nearestMap(length, source);
        ASSERT_EQ(map.size(), static_cast<std::size_t>(length));
        std::vector<int> runs(static_cast<std::size_t>(source), 0);
        for (std::size_t i = 0; i < map.size(); ++i) {
            ASSERT_GE(map[i], 0);
            ASSERT_LT(map[i], source);
            if (i > 0) {
                ASSERT_LE(map[i - 1], map[i]);
            }
            ++runs[static_cast<std::size_t>(map[i])];
        }
        const auto [shortest, longest] = std::minmax_element(runs.begin(), runs.end());
        if (length >= source) {
            EXPECT_GE(*shortest, 1) << length;
        }
        EXPECT_LE(*longest - *shortest, 1) << length;
    }
}

TEST(PictureGeometry, WholeScaleRepeatsEachRowExactly) {
    const std::vector<int> rows = nearestMap(600, 200);
    for (int y = 0; y < 600; ++y) EXPECT_EQ(rows[static_cast<std::size_t>(y)], y / 3);
    const std::vector<int> columns = nearestMap(1600, 320);
    for (int x = 0; x < 1600; ++x) EXPECT_EQ(columns[static_cast<std::size_t>(x)], x / 5);
}

}  // namespace
}  // namespace quorevan::host
