#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "objects/Objects.hpp"
#include "support/GameFixture.hpp"
#include "support/Pictures.hpp"

namespace quorevan {
namespace {

using Game = testing::GameFixture;

// Every float from a quarter to the edge of int's range, both signs, and a sample of the
// smaller ones down to the subnormals: both forms against the library's.
TEST(Rounding, NearestAndFloorAgreeWithTheLibraryOverTheirWholeDomain) {
    const auto bitsOf = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    const auto check = [](std::uint32_t bits) {
        for (const std::uint32_t sign : {0u, 0x80000000u}) {
            const float v = std::bit_cast<float>(bits | sign);
            if (static_cast<int>(std::round(v)) != nearest(v)) return v;
            if (static_cast<int>(std::floor(v)) != floorOf(v)) return v;
        }
        return 0.0f;
    };
    std::uint64_t checked = 0;
    for (std::uint32_t bits = 0; bits < bitsOf(0.25f); bits += 4099, ++checked) {
        ASSERT_EQ(check(bits), 0.0f) << std::bit_cast<float>(bits);
    }
    // 2^31 itself is out of range; the float below it is the last one.
    for (std::uint32_t bits = bitsOf(0.25f); bits < bitsOf(2147483648.0f); ++bits, ++checked) {
        const float wrong = check(bits);
        if (wrong != 0.0f) FAIL() << std::hexfloat << wrong;
    }
    EXPECT_GT(checked, 33u << 23) << "33 whole binades";
}

TEST_F(Game, FirstGameHasTheKnownStarsAndOrb) {
    const Screen& s = m().screen;
    EXPECT_EQ(s.pixel(19, 106), 3);
    EXPECT_EQ(s.pixel(11, 76), 2);
    EXPECT_EQ(s.pixel(28, 125), 2);
    EXPECT_EQ(s.pixel(27, 126), 2);
    EXPECT_EQ(s.pixel(29, 126), 2);
    EXPECT_EQ(s.pixel(28, 127), 2);
    EXPECT_EQ(g().orbX[1], 291);
    EXPECT_EQ(g().orbY[1], 56);
}

TEST_F(Game, SetUpGivesTheStartValues) {
    EXPECT_EQ(g().shipX, 40);
    EXPECT_EQ(g().shipY, 100);
    EXPECT_EQ(g().fuel, 320);
    EXPECT_EQ(g().laser, 320);
    EXPECT_EQ(g().spawned, 1);
    EXPECT_EQ(g().markerX[1], 300);
    EXPECT_EQ(g().markerY[1], 175);
    EXPECT_EQ(g().baseY, 154);
    EXPECT_EQ(g().key, KeyText::character(' ')) << "the key that started the game";
    EXPECT_FALSE(m().speaker.foreground());
    // Gauges and ground run out to the last column.
    EXPECT_EQ(m().screen.pixel(319, 184), 2);
    EXPECT_EQ(m().screen.pixel(319, 196), 1);
    EXPECT_EQ(m().screen.pixel(319, 180), 2);
    EXPECT_EQ(m().screen.pixel(59, 186), 0);
}

TEST_F(Game, FirstFramePaintsTheEdgeColumnOfBothFullGauges) {
    ASSERT_EQ(frame(), GameFlow::continues);
    EXPECT_EQ(m().screen.pixel(319, 184), 0);
    EXPECT_EQ(m().screen.pixel(319, 194), 0);
    EXPECT_EQ(m().screen.pixel(318, 184), 2);
    EXPECT_EQ(m().screen.pixel(318, 194), 1);
}

TEST_F(Game, SpeedAndClimbKeysStopAtTheirLimitsAndBurnFuelOnlyWhenTheyAct) {
    struct Case {
        const char* keys;
        int speed, climb, fuelUsed;
    };
    const Case cases[] = {
        {"6666666", 12, 0, 6}, {"4", 0, 0, 0},   {"8888888", 0, -12, 6}, {"2222222", 0, 12, 6},
        {"MMKH", 2, -2, 4},    {"64P", 0, 2, 3}, {"x7 ", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        int keys = 0;
        for (const char* k = c.keys; *k != '\0'; ++k, ++keys) {
            type(std::string_view(k, 1));
            ASSERT_EQ(frame(), GameFlow::continues);
            if (c.keys[0] == '8') moveShipTo(100);  // stay clear of the ceiling
        }
        EXPECT_EQ(g().speed, c.speed) << c.keys;
        EXPECT_EQ(g().climb, c.climb) << c.keys;
        EXPECT_EQ(g().fuel, 320 - c.fuelUsed) << c.keys;
    }
}

TEST_F(Game, AnAcceptedKeyShowsTheFlameForOneFrameAndPlaysTheThrustTune) {
    type("6");
    ASSERT_EQ(frame(), GameFlow::continues);
    EXPECT_EQ(g().flameShown, 1);
    EXPECT_EQ(g().flameY, 100);
    ASSERT_EQ(host.tones.size(), 16u);
    EXPECT_EQ(host.tones[0].frequencyHz, 110) << "the A of the lowest octave";
    EXPECT_EQ(host.tones[0].duration, 7);
    ASSERT_EQ(frame(), GameFlow::continues);
    EXPECT_EQ(g().flameShown, 0);
    EXPECT_EQ(g().moved, 0);
    EXPECT_TRUE(g().lastChar.empty());
}

TEST_F(Game, PauseSwallowsTheKeyThatEndsIt) {
    type("a*");
    EXPECT_EQ(frame(), GameFlow::continues) << "the '*' that ended the pause is lost";
    type("A");
    m().keyboard.type(KeyText::extended('M'));
    type("6");
    ASSERT_EQ(frame(), GameFlow::continues);
    EXPECT_EQ(g().speed, 2) << "a key already waiting after the pause is read at once";
}

TEST_F(Game, PauseWaitsForAKey) {
    type("a");
    EXPECT_THROW((void)frame(), RunEnded);
}

TEST_F(Game, TheGameEndsByStarOrByFuel) {
    type("*");
    EXPECT_EQ(frame(), GameFlow::ends);
    SetUp();
    g().fuel = 61;
    EXPECT_EQ(frame(), GameFlow::continues);
    g().fuel = 60;
    const std::uint32_t rngBefore = m().rng.state();
    EXPECT_EQ(frame(), GameFlow::ends);
    EXPECT_EQ(m().rng.state(), rngBefore) << "nothing of the frame ran";
}

TEST_F(Game, CeilingStopsClimbingWithoutADraw) {
    moveShipTo(24);
    g().climb = -4;
    Rng predicted = m().rng;
    ASSERT_EQ(frame(), GameFlow::continues);
    EXPECT_EQ(g().climb, 0);
    EXPECT_EQ(g().shipY, 24);
    // The orb's re-entry roll is the frame's only draw.
    predicted.rnd();
    EXPECT_EQ(m().rng.state(), predicted.state());
}

TEST_F(Game, ShipMovesByClimbPlusTheRoundedShake) {
    struct Case {
        int speed;
        std::uint32_t rngState;  // the generator before the frame; the ship's draw comes first
        float r;                 // that draw, for the reader
        int row;
    };
    // From row 100 with climb 4: row 104 + (speed/2 - (speed-1)*r)/2, in single precision,
    // rounded half away from zero; worked out apart from the game's code.
    const Case cases[] = {
        {0, 7140929, 0.0f, 104},  {0, 12174572, 0.99999994f, 105},  // 104.49999997 is 104.5 in single precision
        {2, 7140929, 0.0f, 105},                                    // 104.5
        {2, 15529537, 0.5f, 104}, {6, 7140929, 0.0f, 106},         {6, 12174572, 0.99999994f, 103},
        {12, 7140929, 0.0f, 107}, {12, 15529537, 0.5f, 104},       {12, 12174572, 0.99999994f, 102},  // 101.5
    };
    for (const Case& c : cases) {
        SetUp();
        g().speed = static_cast<std::int16_t>(c.speed);
        g().climb = 4;
        m().rng.setState(c.rngState);
        ASSERT_EQ(frame(), GameFlow::continues);
        EXPECT_EQ(g().shipY, c.row) << "speed " << c.speed << ", r " << c.r;
    }
}

TEST_F(Game, SinkingPastTheGroundCrashes) {
    struct Case {
        int y, climb;
        bool crashes;
    };
    // The crash test is shipY > 174 - climb after the move.
    const Case cases[] = {{151, 12, true}, {150, 12, false}, {174, 0, false}, {175, 0, true}};
    for (const Case& c : cases) {
        SetUp();
        moveShipTo(c.y);
        g().climb = static_cast<std::int16_t>(c.climb);
        g().speed = 0;
        // At speed 0 the shake is under half a row, so the row after the move is y + climb.
        ASSERT_EQ(frame(), GameFlow::continues);
        if (c.crashes) {
            EXPECT_EQ(g().shipY, 170) << c.y;
            EXPECT_EQ(g().fuel, 310) << c.y;
            EXPECT_EQ(g().climb, 0) << c.y;
        } else {
            EXPECT_EQ(g().shipY, c.y + c.climb) << c.y;
            EXPECT_EQ(g().fuel, 320) << c.y;
        }
    }
}

TEST_F(Game, TheShotCrossesInStepsOf29AndEndsPast270) {
    type(" ");
    std::vector<int> columns;
    for (int f = 0; f < 9; ++f) {
        ASSERT_EQ(frame(), GameFlow::continues);
        columns.push_back(g().shotActive == 1 ? g().shotX : 0);
        moveShipTo(100 - 5 * ((f + 1) % 3));  // the beam keeps its row while the ship moves
    }
    EXPECT_EQ(columns, (std::vector<int>{89, 118, 147, 176, 205, 234, 263, 0, 0}));
    EXPECT_EQ(g().shotX, 0);
    EXPECT_EQ(g().shotY, 0);
    EXPECT_EQ(g().laser, 319);
    ASSERT_EQ(host.tones.size(), 17u);
    EXPECT_EQ(host.tones.front().frequencyHz, 1024);
    EXPECT_EQ(host.tones.back().frequencyHz, 2048);
}

TEST_F(Game, ShotRowIsTheShipsRowBeforeItsMoveAndTheSpaceBarIsNotRemembered) {
    type(" ");
    ASSERT_EQ(frame(), GameFlow::continues);
    EXPECT_EQ(g().shotY, 105);
    type(" ");
    ASSERT_EQ(frame(), GameFlow::continues);
    EXPECT_EQ(g().laser, 319) << "a shot in flight refuses the space bar";
}

// The sweep goes to the background queue: in the foreground each of its tones would hold
// the frame, and so would every thrust tune after it.
TEST_F(Game, TheFireSweepPlaysInTheBackgroundWithoutHoldingTheFrame) {
    for (const char* mode : {"MB", "MF"}) {
        SetUp();
        m().speaker.play(mode);
        host.now += 100000;  // everything queued before has played
        const std::int64_t quiet = host.now;
        const int waits = host.waits;
        type(" ");
        ASSERT_EQ(frame(), GameFlow::continues) << mode;
        EXPECT_EQ(g().shotActive, 1) << mode;
        EXPECT_EQ(host.now, quiet) << "the clock moved in the frame that fired, from " << mode;
        EXPECT_EQ(host.waits, waits) << mode;
        EXPECT_FALSE(m().speaker.foreground()) << mode;
        ASSERT_EQ(host.tones.size(), 17u) << mode;
        for (std::size_t i = 0; i < host.tones.size(); ++i) {
            const int hz = 1024 + 64 * static_cast<int>(i);
            EXPECT_EQ(host.tones[i], (testing::ToneEvent{hz, quiet + 3 * static_cast<std::int64_t>(i), 3})) << mode;
        }
    }
}

TEST_F(Game, LaserAt61FiresOnceMore) {
    g().laser = 61;
    type(" ");
    ASSERT_EQ(frame(), GameFlow::continues);
    EXPECT_EQ(g().laser, 60);
    frames(10);
    type(" ");
    ASSERT_EQ(frame(), GameFlow::continues);
    EXPECT_EQ(g().shotActive, 0);
    EXPECT_EQ(g().laser, 60);
}

// Frames until the marker, starting at 300, passes a sector at a steady speed.
int framesPerSector(Game& game, GameState& g, Machine& m, int speed) {
    (void)game;
    g.speed = static_cast<std::int16_t>(speed);
    int n = 0;
    while (g.sectors == 0 && n < 1000) {
        scrollMarker(g, m);
        ++n;
    }
    return n;
}

TEST_F(Game, FramesPerSectorFollowTheSpeed) {
    const std::pair<int, int> cases[] = {{12, 24}, {2, 149}, {6, 49}, {10, 29}};
    for (const auto& [speed, frameCount] : cases) {
        SetUp();
        EXPECT_EQ(framesPerSector(*this, g(), m(), speed), frameCount) << "speed " << speed;
        EXPECT_EQ(g().score, speed / 2);
        EXPECT_EQ(g().markerX[1], 300);
    }
    SetUp();
    EXPECT_EQ(framesPerSector(*this, g(), m(), 0), 1000) << "at rest no sector passes";
}

TEST_F(Game, ReleasesFollowTheScheduleInDistance) {
    struct Step {
        int distance;  // reached by the marker pass
        int orbs, satellites, cruisers, spawned;
        bool base;
    };
    const Step steps[] = {{3, 1, 0, 0, 1, false},  {4, 2, 0, 0, 2, false},  {19, 2, 0, 0, 2, false},
                          {20, 2, 1, 0, 3, false}, {40, 2, 2, 1, 5, false}, {41, 2, 2, 2, 6, false},
                          {50, 2, 2, 2, 6, true}};
    g().speed = 2;
    for (const Step& s : steps) {
        g().distance = static_cast<std::int16_t>(s.distance - 1);
        g().sectors = g().distance;
        moveMarkerTo(4);
        scrollMarker(g(), m());
        EXPECT_EQ(g().distance, s.distance);
        EXPECT_EQ(g().sectors, s.distance);
        EXPECT_EQ(g().orbCount, s.orbs) << s.distance;
        EXPECT_EQ(g().satelliteCount, s.satellites) << s.distance;
        EXPECT_EQ(g().cruiserCount, s.cruisers) << s.distance;
        EXPECT_EQ(g().spawned, s.spawned) << s.distance;
        EXPECT_EQ(g().baseX != 0, s.base) << s.distance;
    }
    EXPECT_GE(g().baseX, 400);
    EXPECT_LE(g().baseX, 500);
    EXPECT_EQ(g().baseFresh, 1);
    EXPECT_EQ(host.tones.back(), (testing::ToneEvent{800, host.tones.back().start, 128})) << "the base beeps";
    EXPECT_EQ(g().cruiserX[1], 290);
    EXPECT_EQ(g().cruiserX[2], 290);
    EXPECT_EQ(g().orbX[2] % 2, 1);
    EXPECT_EQ(g().satelliteX[1] % 2, 0);
}

TEST_F(Game, RaisingTheSpeedNearTheLeftPassesASectorAtOnce) {
    g().speed = 2;
    moveMarkerTo(4);
    type("6");
    ASSERT_EQ(frame(), GameFlow::continues);
    EXPECT_EQ(g().sectors, 1);
    EXPECT_EQ(g().markerX[1], 300);
    EXPECT_EQ(g().score, 2);
}

TEST_F(Game, HitCostsTenFuelAndTenPointsWithAFallingSweep) {
    const int fuelBefore = g().fuel;
    ASSERT_EQ(shipHit(g(), m()), GameFlow::continues);
    EXPECT_EQ(g().fuel, fuelBefore - 10);
    EXPECT_EQ(g().score, -10);
    EXPECT_EQ(g().speed, 0);
    // 96 outward tones of 3/32, 96 back (three silence the speaker), then the 11-tick sweep.
    ASSERT_EQ(host.tones.size(), 96u + 93u + 11u);
    EXPECT_EQ(host.stops, 3);
    for (int i = 0; i < 96; ++i) EXPECT_EQ(host.tones[static_cast<std::size_t>(i)].duration, 3);
    std::vector<int> sweep;
    for (std::size_t i = host.tones.size() - 11; i < host.tones.size(); ++i) sweep.push_back(host.tones[i].frequencyHz);
    EXPECT_EQ(sweep.front(), 1380);
    EXPECT_EQ(sweep.back(), 1340);
    EXPECT_EQ(m().screen.pixel(310, 186), 0);
    EXPECT_EQ(m().screen.pixel(309, 186), 2);
    EXPECT_FALSE(m().speaker.foreground());
    Screen expected;
    expected.printText("-10 ");
    EXPECT_EQ(testing::screenRows(m().screen, 88, 0, 119, 7), testing::screenRows(expected, 0, 0, 31, 7));
}

TEST_F(Game, HitLeavesTheShipDrawnAndEveryDebrisPixelClear) {
    // Clear the stars so the only marks a piece can leave are its own.
    Screen& s = m().screen;
    s.fillBox(0, 10, 319, 179, 0);
    s.putSprite(g().shipX, g().shipY, m().sprites.ship);
    const Screen::Pixels before = s.pixels();
    ASSERT_EQ(shipHit(g(), m()), GameFlow::continues);
    int changed = 0;
    for (int y = 10; y < 180; ++y) {
        for (int x = 0; x < 320; ++x) changed += s.pixel(x, y) != before[static_cast<std::size_t>(y * 320 + x)];
    }
    EXPECT_EQ(changed, 0);
}

TEST_F(Game, HitOnTheLastFuelEndsTheGame) {
    const std::pair<int, GameFlow> cases[] = {{70, GameFlow::ends}, {71, GameFlow::continues}, {65, GameFlow::ends}};
    for (const auto& [fuel, flow] : cases) {
        SetUp();
        g().fuel = static_cast<std::int16_t>(fuel);
        EXPECT_EQ(shipHit(g(), m()), flow) << fuel;
        EXPECT_GE(g().fuel, 60);
    }
}

TEST_F(Game, HitEndsTheShotAndTheFlame) {
    type("6");
    ASSERT_EQ(frame(), GameFlow::continues);
    type(" ");
    ASSERT_EQ(frame(), GameFlow::continues);
    ASSERT_EQ(g().shotActive, 1);
    const int shotX = g().shotX;
    type("6");
    ASSERT_EQ(frame(), GameFlow::continues);
    ASSERT_EQ(g().flameShown, 1);
    ASSERT_EQ(shipHit(g(), m()), GameFlow::continues);
    EXPECT_EQ(g().shotActive, 0);
    EXPECT_EQ(g().shotX, shotX + 29);
    EXPECT_EQ(g().flameShown, 0);
}

}  // namespace
}  // namespace quorevan
