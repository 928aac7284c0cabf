#include "platform/Font.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace quorevan {
namespace {

constexpr unsigned char upArrow = 24;
constexpr unsigned char downArrow = 25;
constexpr unsigned char rightArrow = 26;
constexpr unsigned char leftArrow = 27;

bool ink(const Glyph& g, int row, int column) { return ((g[static_cast<std::size_t>(row)] >> (7 - column)) & 1u) != 0; }

// The glyph as eight lines of '#' and '.', so a failure shows the shape.
std::string render(const Glyph& g) {
    std::string art = "\n";
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            art += ink(g, row, column) ? '#' : '.';
        }
        art += '\n';
    }
    return art;
}

std::string describe(unsigned char code) {
    std::string name = "code " + std::to_string(code);
    if (code > 32 && code < 127) {
        name += std::string(" '") + static_cast<char>(code) + "'";
    }
    return name + render(glyphFor(code));
}

bool blank(const Glyph& g) {
    return std::all_of(g.begin(), g.end(), [](std::uint8_t row) { return row == 0; });
}

std::vector<unsigned char> designedCodes() {
    std::vector<unsigned char> codes = {upArrow, downArrow, rightArrow, leftArrow};
    for (int code = 33; code <= 126; ++code) {
        codes.push_back(static_cast<unsigned char>(code));
    }
    return codes;
}

bool designed(int code) { return (code >= 24 && code <= 27) || (code >= 33 && code <= 126); }

TEST(Font, EveryDesignedCharacterHasInk) {
    for (unsigned char code : designedCodes()) {
        EXPECT_FALSE(blank(glyphFor(code))) << describe(code);
    }
}

TEST(Font, SpaceAndEveryUndesignedCodeIsBlank) {
    for (int code = 0; code < 256; ++code) {
        if (!designed(code)) {
            EXPECT_TRUE(blank(glyphFor(static_cast<unsigned char>(code))))
                << describe(static_cast<unsigned char>(code));
        }
    }
    EXPECT_TRUE(blank(glyphFor(' ')));
    EXPECT_TRUE(blank(glyphFor(0)));
    EXPECT_TRUE(blank(glyphFor(200)));
}

TEST(Font, NoTwoCharactersShareAGlyph) {
    const auto codes = designedCodes();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        for (std::size_t j = i + 1; j < codes.size(); ++j) {
            EXPECT_NE(glyphFor(codes[i]), glyphFor(codes[j])) << describe(codes[i]) << describe(codes[j]);
        }
    }
}

TEST(Font, LetterOAndDigitZeroCanBeToldApart) {
    const Glyph& letter = glyphFor('O');
    const Glyph& digit = glyphFor('0');
    int differing = 0;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            differing += ink(letter, row, column) != ink(digit, row, column) ? 1 : 0;
        }
    }
    // One stray pixel would not be noticed on screen.
    EXPECT_GE(differing, 4) << describe('O') << describe('0');
}

TEST(Font, UnderscoreIsAFullWidthBottomRule) {
    const Glyph& g = glyphFor('_');
    for (int row = 0; row < 7; ++row) {
        EXPECT_EQ(g[static_cast<std::size_t>(row)], 0) << "row " << row << describe('_');
    }
    // All eight columns, so a run of underscores reads as one line.
    EXPECT_EQ(g[7], 0xFF) << describe('_');
}

// Column 7 is the gap between cells and row 7 the gap between lines; only the
// underscore and characters with a descender may use row 7, and those must.
TEST(Font, InkKeepsToTheSevenBySevenBoxExceptDescenders) {
    constexpr std::string_view reachesRowSeven = ",;gjpqy_";
    for (unsigned char code : designedCodes()) {
        const Glyph& g = glyphFor(code);
        if (code != '_') {
            for (int row = 0; row < 8; ++row) {
                EXPECT_FALSE(ink(g, row, 7)) << "row " << row << ' ' << describe(code);
            }
        }
        const bool descends = reachesRowSeven.find(static_cast<char>(code)) != std::string_view::npos;
        EXPECT_EQ(g[7] != 0, descends) << describe(code);
    }
}

TEST(Font, ShortLowerCaseLettersSitOnTheXHeight) {
    for (char letter : std::string_view("acemnorsuvwxz")) {
        const Glyph& g = glyphFor(static_cast<unsigned char>(letter));
        EXPECT_EQ(g[0] | g[1], 0) << describe(static_cast<unsigned char>(letter));
        EXPECT_NE(g[2], 0) << describe(static_cast<unsigned char>(letter));
        EXPECT_NE(g[6], 0) << describe(static_cast<unsigned char>(letter));
    }
    for (char letter : std::string_view("bdfhklt")) {
        EXPECT_NE(glyphFor(static_cast<unsigned char>(letter))[0], 0) << describe(static_cast<unsigned char>(letter));
    }
}

// Letters are drawn two-pixel strokes wide, so T and Y fill columns 0-5 and the
// rest columns 0-6; either way the mirror line is the middle of the glyph's ink.
TEST(Font, SymmetricLettersMirrorAboutTheirMiddle) {
    for (char letter : std::string_view("AHIMOTUVWXY")) {
        const unsigned char code = static_cast<unsigned char>(letter);
        const Glyph& g = glyphFor(code);
        int left = 8;
        int right = -1;
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 8; ++column) {
                if (ink(g, row, column)) {
                    left = std::min(left, column);
                    right = std::max(right, column);
                }
            }
        }
        ASSERT_LE(left, right) << describe(code);
        for (int row = 0; row < 8; ++row) {
            for (int column = left; column <= right; ++column) {
                EXPECT_EQ(ink(g, row, column), ink(g, row, left + right - column))
                    << "row " << row << " column " << column << ' ' << describe(code);
            }
        }
    }
}

enum class Pointing { up, down, left, right };

// How much ink each slice across the arrow holds, ordered from the point
// towards the tail: rows for up and down, columns for left and right.
std::vector<int> slicesFromTip(const Glyph& g, Pointing way) {
    std::vector<int> slices;
    for (int step = 0; step < 8; ++step) {
        int count = 0;
        for (int across = 0; across < 8; ++across) {
            switch (way) {
                case Pointing::up: count += ink(g, step, across); break;
                case Pointing::down: count += ink(g, 7 - step, across); break;
                case Pointing::left: count += ink(g, across, step); break;
                case Pointing::right: count += ink(g, across, 7 - step); break;
            }
        }
        if (count > 0) {
            slices.push_back(count);
        }
    }
    return slices;
}

TEST(Font, ArrowsPointTheirOwnWay) {
    struct Case {
        unsigned char code;
        Pointing way;
    };
    const Case cases[] = {
        {upArrow, Pointing::up},
        {downArrow, Pointing::down},
        {leftArrow, Pointing::left},
        {rightArrow, Pointing::right},
    };
    for (const Case& c : cases) {
        const auto slices = slicesFromTip(glyphFor(c.code), c.way);
        ASSERT_GE(slices.size(), 4u) << describe(c.code);
        const auto widest = std::max_element(slices.begin(), slices.end()) - slices.begin();
        // A single pixel at the point, the head's broad base next, then a shaft
        // narrower than the head but thicker than the point.
        EXPECT_EQ(slices.front(), 1) << describe(c.code);
        EXPECT_LT(widest, static_cast<long>(slices.size()) - 1) << describe(c.code);
        EXPECT_GT(slices.back(), slices.front()) << describe(c.code);
        EXPECT_LT(slices.back(), slices[static_cast<std::size_t>(widest)]) << describe(c.code);
    }
}

TEST(Font, OpposedArrowsAreMirrorImages) {
    const Glyph& up = glyphFor(upArrow);
    const Glyph& down = glyphFor(downArrow);
    const Glyph& left = glyphFor(leftArrow);
    const Glyph& right = glyphFor(rightArrow);
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 7; ++column) {
            EXPECT_EQ(ink(up, row, column), ink(down, 6 - row, column)) << render(up) << render(down);
            EXPECT_EQ(ink(left, row, column), ink(right, row, 6 - column)) << render(left) << render(right);
        }
    }
}

}  // namespace
}  // namespace quorevan
