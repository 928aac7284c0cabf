/*
 * Checks how two pictures are compared into runs of changed rows, each a pair of the first row and
 * one past the last. withRows builds the changed picture, and the runs from changedRuns are held
 * against a table and against the single band from changedRows.
 */
#include "hosts/common/picture/Shown.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quorevan::host {
namespace {

using Runs = std::vector<std::pair<int, int>>;

ShownPicture withRows(const std::vector<int>& rows) {
    ShownPicture picture;
    // One pixel per row, in a column that moves with the row: row 10 gets column 70.
    for (const int y : rows) picture.pixels[static_cast<std::size_t>(y * screenWidth + (y * 7) % screenWidth)] = 2;
    return picture;
}

TEST(ChangedRuns, TheRowsThatDifferInRunsJoinedAcrossSmallGaps) {
    struct Case {
        std::vector<int> changed;
        // Runs join when fewer unchanged rows than this lie between them: with 3, rows 10 and 13
        // have two between and give {10, 14}.
        int joinGap;
        Runs runs;
    };
    const Case cases[] = {
        {{}, 3, {}},
        {{5}, 3, {{5, 6}}},
        {{0, 1, 2}, 3, {{0, 3}}},
        {{10, 12}, 3, {{10, 13}}},            // one unchanged row between
        {{10, 13}, 3, {{10, 14}}},            // two
        {{10, 14}, 3, {{10, 11}, {14, 15}}},  // three: apart
        {{3, 5}, 1, {{3, 4}, {5, 6}}},        // no joining
        {{0, 60, 61, 199}, 3, {{0, 1}, {60, 62}, {199, 200}}},
    };
    const ShownPicture before;
    for (const Case& c : cases) {
        Runs runs{{7, 8}};  // what the last picture left: emptied first
        changedRuns(withRows(c.changed), before, c.joinGap, runs);
        EXPECT_EQ(runs, c.runs) << "rows changed: " << ::testing::PrintToString(c.changed);
        // The band the runs span is the one changedRows gives.
        const auto band = changedRows(withRows(c.changed), before);
        ASSERT_EQ(band.has_value(), !runs.empty());
        if (band) {
            EXPECT_EQ(*band, std::pair(runs.front().first, runs.back().second));
        }
    }
}

TEST(ChangedRuns, OtherColoursAreEveryRow) {
    ShownPicture now;
    // No pixel is touched, so the colours alone must mark the rows.
    now.colours[1] = Rgb{1, 2, 3};
    Runs runs;
    changedRuns(now, ShownPicture{}, 3, runs);
    EXPECT_EQ(runs, (Runs{{0, screenHeight}}));
}

}  // namespace
}  // namespace quorevan::host
