#include "platform/Screen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "support/Pictures.hpp"

namespace quorevan {
namespace {

using Points = std::vector<std::pair<int, int>>;

Points litPixels(const Screen& screen) {
    Points lit;
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            if (screen.pixel(x, y) != 0) lit.emplace_back(x, y);
        }
    }
    return lit;
}

int count(const Screen& screen, int colour) {
    return static_cast<int>(std::count(screen.pixels().begin(), screen.pixels().end(), colour));
}

TEST(ScreenLine, SplitsAShallowLineAtItsMiddle) {
    Screen screen;
    screen.line(100, 100, 110, 99, 2);
    Points expected;
    for (int x = 100; x <= 104; ++x) expected.emplace_back(x, 100);
    for (int x = 105; x <= 110; ++x) expected.emplace_back(x, 99);
    std::sort(expected.begin(), expected.end(),
              [](auto a, auto b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); });
    EXPECT_EQ(litPixels(screen), expected);
}

TEST(ScreenLine, MovesEndPointsOntoTheEdges) {
    struct Case {
        int x1, y1, x2, y2;
        Points lit;
    };
    const Case cases[] = {
        {318, 5, 400, 5, {{318, 5}, {319, 5}}},
        {320, 184, 320, 186, {{319, 184}, {319, 185}, {319, 186}}},
        {-50, -3, 0, -3, {{0, 0}}},
        {5, 198, 5, 900, {{5, 198}, {5, 199}}},
    };
    for (const Case& c : cases) {
        Screen screen;
        screen.line(c.x1, c.y1, c.x2, c.y2, 1);
        EXPECT_EQ(litPixels(screen), c.lit) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

TEST(ScreenColour, FourOrMoreKeepsTheLastColourGiven) {
    Screen screen;
    screen.setPixel(1, 1, 4);
    EXPECT_EQ(screen.pixel(1, 1), 3) << "colour 3 at start";
    screen.line(0, 5, 0, 5, 2);
    screen.setPixel(2, 2, 4);
    screen.circle(50, 50, 0, 7);
    EXPECT_EQ(screen.pixel(2, 2), 2);
    EXPECT_EQ(screen.pixel(50, 50), 2);
    // A point off the screen draws nothing but still sets the colour.
    screen.setPixel(-1, 400, 1);
    screen.setPixel(3, 3, 4);
    EXPECT_EQ(screen.pixel(3, 3), 1);
    EXPECT_EQ(count(screen, 1), 1);
    screen.resetDrawingColour();
    EXPECT_EQ(screen.drawingColour(), 3);
}

TEST(ScreenCircle, SmallRadiiAndTheRightEdge) {
    Screen screen;
    screen.circle(10, 10, 0, 1);
    EXPECT_EQ(litPixels(screen), (Points{{10, 10}}));
    Screen ring;
    ring.circle(10, 10, 1, 1);
    EXPECT_EQ(litPixels(ring), (Points{{10, 9}, {9, 10}, {11, 10}, {10, 11}}));
    // Points off the screen are dropped, not moved onto the edge.
    Screen edge;
    edge.circle(319, 50, 1, 2);
    EXPECT_EQ(litPixels(edge), (Points{{319, 49}, {318, 50}, {319, 51}}));
}

TEST(ScreenBox, IncludesBothCornersAndClampsToTheScreen) {
    Screen screen;
    screen.fillBox(300, 192, 320, 196, 1);
    EXPECT_EQ(count(screen, 1), 20 * 5);
    EXPECT_EQ(screen.pixel(319, 196), 1);
    EXPECT_EQ(screen.pixel(299, 192), 0);
}

TEST(ScreenPaint, FillsTheFourConnectedAreaOnly) {
    Screen screen;
    // A diagonal wall: 4-connected filling must not leak through its corners.
    for (int i = 0; i < 10; ++i) screen.setPixel(i, 9 - i, 1);
    screen.paint(0, 0, 2, 1);
    int twos = 0;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const int expected = x + y < 9 ? 2 : (x + y == 9 ? 1 : 0);
            EXPECT_EQ(screen.pixel(x, y), expected) << x << "," << y;
            twos += expected == 2;
        }
    }
    EXPECT_EQ(count(screen, 2), twos);
}

TEST(ScreenSprite, ExclusiveOrTwiceRestoresWhatWasThere) {
    Screen screen;
    screen.fillBox(10, 10, 14, 12, 3);
    screen.setPixel(11, 11, 1);
    const Sprite sprite = screen.getSprite(10, 10, 14, 12);
    ASSERT_EQ(sprite.width, 5);
    ASSERT_EQ(sprite.height, 3);
    Screen target;
    target.fillBox(0, 0, 319, 199, 2);
    const Screen::Pixels before = target.pixels();
    target.putSprite(100, 50, sprite);
    EXPECT_EQ(target.pixel(100, 50), 3 ^ 2);
    EXPECT_EQ(target.pixel(101, 51), 1 ^ 2);
    target.putSprite(100, 50, sprite);
    EXPECT_EQ(target.pixels(), before);
}

TEST(ScreenSprite, CornersOffTheScreen) {
    Screen art;
    art.fillBox(0, 0, 3, 2, 1);
    const Sprite sprite = art.getSprite(0, 0, 3, 2);
    struct Case {
        int x, y;
        int left, top, columns, rows;
    };
    // A negative corner lands on the edge; a far corner off the screen clips, a column past the
    // right edge never wrapping onto the next row (x = 321 - width: its last column alone).
    const Case cases[] = {
        {-5, 10, 0, 10, 4, 3},    {7, -2, 7, 0, 4, 3},      {-9, -9, 0, 0, 4, 3},       {318, 198, 318, 198, 2, 2},
        {316, 10, 316, 10, 4, 3}, {317, 10, 317, 10, 3, 3}, {317, 197, 317, 197, 3, 3},
    };
    for (const Case& c : cases) {
        Screen screen;
        screen.putSprite(c.x, c.y, sprite);
        EXPECT_EQ(count(screen, 1), c.columns * c.rows) << c.x << "," << c.y;
        EXPECT_EQ(screen.pixel(c.left, c.top), 1);
        screen.putSprite(c.x, c.y, sprite);
        EXPECT_EQ(count(screen, 0), screenWidth * screenHeight) << "second draw erases";
    }
}

// Every pixel of a busy screen against a pixel-by-pixel exclusive-or of the sprite: the
// blocks that run past a sprite's right edge, wrap to the next row or would leave the store
// must leave the screen as it was.
TEST(ScreenSprite, BlockDrawsChangeOnlyTheSpritesOwnPixels) {
    Screen art;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 80; ++x) art.setPixel(x, y, (x * 7 + y * 3) % 4);
    }
    Screen busy;
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) busy.setPixel(x, y, (x * 5 + y * 11 + x / 7) % 4);
    }
    struct Case {
        int width, height, x, y;
    };
    const Case cases[] = {
        {21, 5, 40, 100},  {9, 9, 290, 60},    {51, 2, 250, 80},   {17, 26, 303, 150}, {16, 3, 304, 10},
        {21, 5, 299, 195}, {9, 9, 311, 191},   {51, 2, 269, 198},  {17, 12, 280, 188}, {21, 7, 310, 40},
        {1, 1, 319, 199},  {64, 32, 256, 168}, {70, 20, 200, 180}, {33, 4, 0, 196},    {17, 26, 100, 100},
        {33, 32, 10, 168}, {16, 17, 0, 0},     {64, 32, 256, 0},
    };
    for (const Case& c : cases) {
        const Sprite sprite = art.getSprite(0, 0, c.width - 1, c.height - 1);
        Screen screen = busy;
        screen.putSprite(c.x, c.y, sprite);
        for (int y = 0; y < screenHeight; ++y) {
            for (int x = 0; x < screenWidth; ++x) {
                const int i = x - c.x;
                const int j = y - c.y;
                const bool inside = i >= 0 && i < c.width && j >= 0 && j < c.height;
                const int expected = busy.pixel(x, y) ^ (inside ? sprite.at(i, j) : 0);
                ASSERT_EQ(screen.pixel(x, y), expected)
                    << c.width << "x" << c.height << " at " << c.x << "," << c.y << ": pixel " << x << "," << y;
            }
        }
        screen.putSprite(c.x, c.y, sprite);
        EXPECT_EQ(screen.pixels(), busy.pixels()) << c.width << "x" << c.height << " at " << c.x << "," << c.y;
    }
}

TEST(ScreenText, WritesWholeCellsInColourThree) {
    Screen screen;
    screen.fillBox(0, 0, 319, 15, 1);
    screen.locate(2, 3);
    screen.printText("_");
    const auto cell = testing::screenRows(screen, 16, 8, 23, 15);
    for (int j = 0; j < 7; ++j) EXPECT_EQ(cell[static_cast<std::size_t>(j)], "........") << j;
    EXPECT_EQ(cell[7], "33333333");
    EXPECT_EQ(screen.pixel(15, 8), 1);
    EXPECT_EQ(screen.pixel(24, 8), 1);
    EXPECT_EQ(screen.cursorRow(), 2);
    EXPECT_EQ(screen.cursorColumn(), 4);
    screen.printText("AB", true);
    EXPECT_EQ(screen.cursorRow(), 3);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(ScreenText, LineEndOnTheLastRowScrollsTheScreenUp) {
    Screen screen;
    screen.setPixel(0, 8, 2);
    screen.locate(25, 40);
    screen.printText("X");
    EXPECT_EQ(screen.pixel(0, 8), 2) << "writing the last cell does not scroll";
    screen.printText("", true);
    EXPECT_EQ(screen.pixel(0, 0), 2);
    EXPECT_EQ(screen.cursorRow(), 25);
}

TEST(ScreenText, PrintNumberHasASignPositionAndATrailingBlank) {
    const std::pair<int, std::string_view> cases[] = {
        {0, " 0 "}, {-10, "-10 "}, {320, " 320 "}, {32767, " 32767 "}, {-32768, "-32768 "}};
    for (const auto& [n, text] : cases) {
        Screen number;
        number.printNumber(n);
        Screen written;
        written.printText(text);
        EXPECT_EQ(number.pixels(), written.pixels()) << n;
        EXPECT_EQ(number.cursorColumn(), 1 + static_cast<int>(text.size())) << n;
    }
}

TEST(ScreenMode, OnlyAChangeOfModeClears) {
    Screen screen;
    screen.setMode(false);
    screen.setPixel(5, 5, 1);
    screen.setMode(false);
    EXPECT_EQ(screen.pixel(5, 5), 1);
    screen.setMode(true);
    EXPECT_EQ(screen.mode(), DisplayMode::grey);
    EXPECT_EQ(screen.pixel(5, 5), 0);
    screen.setPixel(5, 5, 1);
    screen.setWidth80();
    EXPECT_EQ(screen.mode(), DisplayMode::text80);
    EXPECT_EQ(screen.pixel(5, 5), 0);
}

// Every way of drawing, on two screens alike but for one being blind: the blind one keeps its
// pixels, and everything else (cursor, colour, the line's end) goes as on the drawing one.
TEST(ScreenBlind, DrawsNoPixelButKeepsEverythingElse) {
    Screen drawn;
    Screen blind;
    Sprite sprite;
    {
        Screen source;
        source.fillBox(0, 0, 20, 4, 2);
        sprite = source.getSprite(0, 0, 20, 4);
    }
    blind.setBlind(true);
    const auto draw = [&](Screen& s) {
        s.setMode(false);
        s.putSprite(100, 100, sprite);
        s.putSprite(310, 198, sprite);  // clipped
        s.line(5, 10, 5, 60, 1);
        s.line(3, 3, 40, 17, 2);
        s.lineTo(80, 30, 7);  // an invalid colour keeps the last
        s.setPixel(200, 150, 3);
        s.fillBox(10, 10, 30, 30, 1);
        s.circle(160, 100, 20, 2);
        s.locate(25, 38);
        s.printText("SCROLLS", true);
        s.printNumber(-42);
    };
    draw(drawn);
    draw(blind);
    EXPECT_GT(count(drawn, 0), 0);
    EXPECT_LT(count(drawn, 0), screenWidth * screenHeight);
    blind.setBlind(false);
    EXPECT_EQ(count(blind, 0), screenWidth * screenHeight) << "nothing was drawn";
    EXPECT_EQ(blind.cursorRow(), drawn.cursorRow());
    EXPECT_EQ(blind.cursorColumn(), drawn.cursorColumn());
    EXPECT_EQ(blind.drawingColour(), drawn.drawingColour());
    EXPECT_EQ(blind.mode(), drawn.mode());
    // The line goes on from the same end: drawn from there on both, the same new pixels.
    Screen fresh;
    blind.clear();
    drawn.clear();
    blind.lineTo(0, 0, 3);
    drawn.lineTo(0, 0, 3);
    EXPECT_EQ(blind.pixels(), drawn.pixels());
    EXPECT_NE(blind.pixels(), fresh.pixels());
}

// Only a read of the pixels while blind is counted: what is drawn then is not there.
TEST(ScreenBlind, CountsEveryReadWhileBlind) {
    Screen screen;
    (void)screen.pixel(0, 0);
    (void)screen.pixels();
    (void)screen.getSprite(0, 0, 3, 3);
    EXPECT_EQ(screen.readsWhileBlind(), 0u) << "a drawing screen may be read";
    screen.setBlind(true);
#ifdef NDEBUG
    std::uint64_t before = 0;
    const auto counted = [&](const char* what) {
        EXPECT_GT(screen.readsWhileBlind(), before) << what;
        before = screen.readsWhileBlind();
    };
    (void)screen.getSprite(0, 0, 3, 3);
    counted("a capture");
    (void)screen.pixel(4, 4);
    counted("a pixel");
    (void)screen.pixels();
    counted("the pixels");
    screen.paint(10, 10, 1, 2);
    counted("a fill, which looks for its border");
#else
    EXPECT_DEATH((void)screen.pixels(), "read while it is not drawn");
#endif
}

}  // namespace
}  // namespace quorevan
