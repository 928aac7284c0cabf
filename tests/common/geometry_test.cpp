#include "hosts/common/picture/Geometry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace quorevan::host {
namespace {

TEST(WindowGeometry, WholeScalesOfTheSmallestPictureThatShowsEveryPixel) {
    EXPECT_EQ(smallestPicture(Scaling::sharp), (Size{320, 240}));
    EXPECT_EQ(smallestPicture(Scaling::pixel), (Size{320, 240}));
    EXPECT_EQ(smallestPicture(Scaling::square), (Size{320, 200}));
    const std::pair<int, Size> cases[] = {{1, {320, 240}}, {2, {640, 480}}, {5, {1600, 1200}}, {16, {5120, 3840}}};
    for (const auto& [scale, size] : cases) EXPECT_EQ(windowSizeForScale(scale, Scaling::sharp), size) << scale;
    EXPECT_EQ(windowSizeForScale(3, Scaling::square), (Size{960, 600}));
}

TEST(WindowGeometry, DefaultSizeFitsTheDesktop) {
    struct Case {
        Size desktop;
        Scaling scaling;
        Size window;
    };
    const Case cases[] = {
        {{1920, 1050}, Scaling::sharp, {960, 720}},  // a full-HD desktop below its panel
        {{1920, 1050}, Scaling::square, {1280, 800}}, {{1366, 738}, Scaling::sharp, {640, 480}},  // a small laptop
        {{3840, 2100}, Scaling::pixel, {2240, 1680}},  // 4K without desktop scaling
        {{640, 400}, Scaling::sharp, {320, 240}},      // too small for any: the smallest
        {{200, 100}, Scaling::square, {320, 200}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(defaultWindowSize(c.desktop, c.scaling), c.window) << c.desktop.width << "x" << c.desktop.height;
    }
    EXPECT_EQ(largestScaleFitting({1920, 1080}, Scaling::sharp), 4);
    EXPECT_EQ(largestScaleFitting({1920, 1080}, Scaling::square), 5);
    EXPECT_EQ(largestScaleFitting({100, 100}, Scaling::sharp), 1);
}

TEST(WindowGeometry, ChosenFromScaleOrRememberedSizeWithinTheDesktop) {
    struct Case {
        int scale;
        std::optional<Size> remembered;
        Scaling scaling;
        Size window;
        int scaleUsed;
    };
    const Size desktop{1920, 1050};
    const Case cases[] = {
        {2, std::nullopt, Scaling::sharp, {640, 480}, 2},
        {2, Size{700, 500}, Scaling::square, {640, 400}, 2},  // the command line wins
        {9, std::nullopt, Scaling::sharp, {1280, 960}, 4},    // no larger than the desktop shows
        {0, Size{700, 500}, Scaling::sharp, {700, 500}, 0},
        {0, Size{100, 900}, Scaling::sharp, {320, 900}, 0},  // never below every pixel's own
        {0, Size{5000, 5000}, Scaling::pixel, {1920, 1050}, 0},
        {0, std::nullopt, Scaling::sharp, {960, 720}, 0},
    };
    for (const Case& c : cases) {
        const WindowChoice choice = chooseWindow(c.scale, c.remembered, desktop, c.scaling);
        EXPECT_EQ(choice.size, c.window) << c.scale;
        EXPECT_EQ(choice.scale, c.scaleUsed) << c.scale;
    }
}

TEST(PictureGeometry, EachScalingPlacesThePictureCentredWithBars) {
    struct Case {
        Size drawable;
        Scaling scaling;
        Rect picture;
    };
    const Case cases[] = {
        {{1920, 1080}, Scaling::sharp, {240, 0, 1440, 1080}},  // fullscreen full HD: every row used
        {{500, 900}, Scaling::sharp, {0, 262, 500, 375}},      // narrow and tall: the full width
        {{320, 240}, Scaling::sharp, {0, 0, 320, 240}},        // the smallest window
        {{1067, 800}, Scaling::sharp, {0, 0, 1067, 800}},
        {{1100, 700}, Scaling::pixel, {150, 50, 800, 600}},  // three whole rows per source row
        {{1920, 1080}, Scaling::pixel, {293, 40, 1333, 1000}},
        {{500, 900}, Scaling::pixel, {0, 262, 500, 375}},  // one row each would lose columns
        {{320, 240}, Scaling::pixel, {0, 0, 320, 240}},
        {{1920, 1080}, Scaling::square, {160, 40, 1600, 1000}},
        {{500, 900}, Scaling::square, {90, 350, 320, 200}},
        {{200, 300}, Scaling::sharp, {0, 75, 200, 150}},  // under the smallest: all that fits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pictureRect(c.drawable, c.scaling), c.picture)
            << c.drawable.width << "x" << c.drawable.height << " " << scalingName(c.scaling);
    }
}

TEST(PictureGeometry, AFourByThreeWidthIsTheNearestWholePixel) {
    // 800 rows make 1066.67 columns: 1067, not the 1066 a cut would give.
    const std::pair<int, int> cases[] = {{800, 1067}, {200, 267}, {1000, 1333}, {600, 800}, {1080, 1440}};
    for (const auto& [height, width] : cases) EXPECT_EQ(pictureWidthFor(height), width) << height;
}

TEST(PictureGeometry, ScalingNames) {
    for (const Scaling s : {Scaling::sharp, Scaling::pixel, Scaling::square})
        EXPECT_EQ(scalingNamed(scalingName(s)), s);
    EXPECT_FALSE(scalingNamed("smooth"));
    EXPECT_FALSE(scalingNamed(""));
}

TEST(PictureGeometry, NearestPixelsCoverEverySourcePixelInOrder) {
    for (const auto& [length, source] :
         {std::pair{320, 320}, {533, 320}, {1067, 320}, {1600, 320}, {240, 200}, {375, 200}, {1080, 200}}) {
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
        EXPECT_GE(*shortest, 1) << length;
        EXPECT_LE(*longest - *shortest, 1) << length;
    }
    const std::vector<int> rows = nearestMap(600, 200);
    for (int y = 0; y < 600; ++y) EXPECT_EQ(rows[static_cast<std::size_t>(y)], y / 3);
}

// Every length a window of up to 4K can give, along both axes.
class SharpMapLengths : public ::testing::TestWithParam<int> {};

TEST_P(SharpMapLengths, EachSourcePixelsCentreShowsItAlone) {
    const int source = GetParam();
    for (int length = source; length <= 3840; ++length) {
        const std::vector<Blend> map = sharpMap(length, source);
        ASSERT_EQ(map.size(), static_cast<std::size_t>(length));
        for (int c = 0; c < source; ++c) {
            // The output pixel under the source pixel's centre, as a window sampler finds it.
            const auto i = static_cast<std::size_t>((2LL * c + 1) * length / (2LL * source));
            ASSERT_EQ(map[i], (Blend{c, 0})) << length << " source " << c;
        }
    }
}

TEST_P(SharpMapLengths, BlendsOnlyNeighboursInOrderAndEvenly) {
    const int source = GetParam();
    for (int length = source; length <= 3840; ++length) {
        const std::vector<Blend> map = sharpMap(length, source);
        std::vector<double> shown(static_cast<std::size_t>(source), 0.0);
        double position = 0.0;
        for (const Blend& b : map) {
            ASSERT_GE(b.source, 0);
            ASSERT_LT(b.source + (b.weight > 0 ? 1 : 0), source);
            ASSERT_GE(b.weight, 0);
            ASSERT_LT(b.weight, blendUnit);
            const double here = b.source + static_cast<double>(b.weight) / blendUnit;
            ASSERT_GE(here, position) << length;  // never backwards
            position = here;
            shown[static_cast<std::size_t>(b.source)] += 1.0 - static_cast<double>(b.weight) / blendUnit;
            if (b.weight > 0)
                shown[static_cast<std::size_t>(b.source + 1)] += static_cast<double>(b.weight) / blendUnit;
        }
        // From two output pixels a source pixel on, each is given the same share of the output,
        // within a pixel; the first and last take the half-pixel of the edge as well. (Below
        // that, keeping each centre pure leaves room for nothing but runs of one or two.)
        const double share = static_cast<double>(length) / source;
        for (int c = 1; length >= 2 * source && c + 1 < source; ++c) {
            ASSERT_NEAR(shown[static_cast<std::size_t>(c)], share, 0.6) << length << " source " << c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ColumnsAndRows, SharpMapLengths, ::testing::Values(320, 200));

TEST(SharpMap, WholeMultiplesAreBlocksWithoutBlending) {
    const std::vector<Blend> columns = sharpMap(1600, 320);
    for (int x = 0; x < 1600; ++x) EXPECT_EQ(columns[static_cast<std::size_t>(x)], (Blend{x / 5, 0}));
    const std::vector<Blend> same = sharpMap(320, 320);
    for (int x = 0; x < 320; ++x) EXPECT_EQ(same[static_cast<std::size_t>(x)], (Blend{x, 0}));
}

TEST(SharpMap, PrescaleIsTheWholeBlockTheMapUses) {
    // A page that prescales by k and stretches smoothly must use the k of the blends.
    const std::array<std::array<int, 3>, 7> cases = {{
        {1440, 320, 4},  // full HD across: 4.5 columns a pixel
        {1080, 200, 5},  // and down
        {1600, 320, 5},  // a whole multiple: the stretch leaves it alone
        {320, 320, 1},
        {500, 320, 1},
        {200, 320, 1},  // under the source: no prescale
        {0, 200, 1},    // a page not laid out yet
    }};
    for (const auto& [length, source, k] : cases) {
        EXPECT_EQ(sharpPrescale(length, source), k) << length << "/" << source;
        if (length >= 2 * source) {
            // Away from the seams, blocks of k output pixels show one source pixel alone.
            const std::vector<Blend> map = sharpMap(length, source);
            int longestRun = 0;
            for (int i = 0, run = 0; i < length; ++i) {
                const Blend& b = map[static_cast<std::size_t>(i)];
                const bool same = i > 0 && map[static_cast<std::size_t>(i - 1)] == b;
                run = b.weight != 0 ? 0 : same ? run + 1 : 1;
                longestRun = std::max(longestRun, run);
            }
            EXPECT_EQ(longestRun, k) << length << "/" << source;
        }
    }
}

TEST(SharpMap, BlendsOnlyWhereBlocksMeet) {
    // 1440 = 4.5 columns a pixel: blocks of 4, and one blended pixel at each boundary.
    const std::vector<Blend> map = sharpMap(1440, 320);
    int blended = 0;
    for (const Blend& b : map) blended += b.weight > 0 ? 1 : 0;
    EXPECT_GE(blended, 300);
    EXPECT_LE(blended, 2 * 320);
    EXPECT_EQ(map[0], (Blend{0, 0}));
    EXPECT_EQ(map[1439], (Blend{319, 0}));
}

}  // namespace
}  // namespace quorevan::host
