#include "objects/Objects.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "support/GameFixture.hpp"

namespace quorevan {
namespace {

using Objects = testing::GameFixture;

TEST(Windows, ShotAndShipWindowsIncludeTheirEnds) {
    GameState g;
    g.shotActive = 1;
    g.shotX = 100;
    g.shotY = 50;
    g.shipX = 40;
    g.shipY = 100;
    struct Case {
        int x, y;
        bool hitsAt50, hitsAt20;
    };
    // |x - shotX + 8| <= reach and |y - shotY + 4| <= 10.
    const Case shots[] = {{142, 56, true, false}, {143, 46, false, false}, {42, 36, true, false},
                          {41, 46, false, false}, {112, 36, true, true},   {113, 46, true, false},
                          {72, 35, false, false}, {92, 57, false, false}};
    for (const Case& c : shots) {
        EXPECT_EQ(shotHits(g, c.x, c.y, 50), c.hitsAt50) << c.x << "," << c.y;
        EXPECT_EQ(shotHits(g, c.x, c.y, 20), c.hitsAt20) << c.x << "," << c.y;
    }
    g.shotActive = 0;
    EXPECT_FALSE(shotHits(g, 92, 46, 50));
    const std::tuple<int, int, bool> ship[] = {{40, 96, true}, {56, 96, true},  {39, 96, false}, {57, 96, false},
                                               {48, 86, true}, {48, 106, true}, {48, 85, false}, {48, 107, false}};
    for (const auto& [x, y, touches] : ship) EXPECT_EQ(touchesShip(g, x, y), touches) << x << "," << y;
}

TEST(Windows, ReentryRollIsTrueOnlyForOneValueInAHundredAndTwentyEight) {
    testing::FakeHost host;
    Machine m(host);
    // The draw's edges: true for r in [2/128, 3/128), worked out apart from the game's code.
    const std::tuple<std::uint32_t, float, bool> edges[] = {
        {902380, 0.015624940f, false},
        {12645953, 0.015625f, true},
        {12043500, 0.023437440f, true},
        {7009857, 0.0234375f, false},
    };
    for (const auto& [state, r, reenters] : edges) {
        m.rng.setState(state);
        EXPECT_EQ(rollReentry(m), reenters) << "r " << r;
    }
    m.rng.setState(Rng::launchState);
    int trues = 0;
    const int rolls = 128 * 2000;
    for (int i = 0; i < rolls; ++i) trues += rollReentry(m);
    EXPECT_NEAR(trues, rolls / 128, 150);
}

TEST(Windows, ReentryRollMatchesTheSinglePrecisionFormForEveryGeneratorState) {
    testing::FakeHost host;
    Machine m(host);
    for (std::uint32_t state = 0; state <= Rng::modulusMask; ++state) {
        m.rng.setState(state);
        Rng peek = m.rng;
        const bool expected = std::floor(128.0f * peek.rnd()) == 2.0f;
        ASSERT_EQ(rollReentry(m), expected) << state;
        ASSERT_EQ(m.rng.state(), peek.state()) << "one draw, as rnd() makes it";
    }
}

TEST_F(Objects, OrbStandsStillAtRestAndLeavesBeforeItCanBeHit) {
    g().speed = 0;
    const int x = g().orbX[1];
    ASSERT_EQ(updateOrbs(g(), m()), GameFlow::continues);
    EXPECT_EQ(g().orbX[1], x);
    // An orb one move from the edge leaves even with the shot and the ship on it.
    g().speed = 4;
    moveOrbTo(8, 100);
    ASSERT_EQ(updateOrbs(g(), m()), GameFlow::continues);
    EXPECT_EQ(g().orbX[1], 0);
    EXPECT_EQ(g().fuel, 320);
}

TEST_F(Objects, ShotWinsOverTheShipForOrbs) {
    moveOrbTo(50, 100);
    shotAt(60, 105);
    g().speed = 2;
    ASSERT_EQ(updateOrbs(g(), m()), GameFlow::continues);
    EXPECT_EQ(g().orbX[1], 0);
    EXPECT_EQ(g().shotActive, 0);
    EXPECT_EQ(g().shotX, 60) << "the shot keeps its corner";
    EXPECT_EQ(g().fuel, 320);
    EXPECT_EQ(g().score, 0);
    EXPECT_EQ(host.tones.size(), 16u) << "the hit tune";
}

TEST_F(Objects, OrbThatTouchesTheShipIsThrownBack) {
    moveOrbTo(50, 100);
    g().speed = 2;
    ASSERT_EQ(updateOrbs(g(), m()), GameFlow::continues);
    EXPECT_EQ(g().fuel, 310);
    EXPECT_EQ(g().orbX[1] % 2, 1);
    EXPECT_GE(g().orbX[1], 281);
    EXPECT_LE(g().orbX[1], 299);
    EXPECT_GE(g().orbY[1], 20);
    EXPECT_LE(g().orbY[1], 170);
}

TEST_F(Objects, HitOnTheLastFuelStopsTheFrameInsideTheObjectPhases) {
    moveOrbTo(52, 100);
    g().fuel = 70;
    g().speed = 2;
    cruiserAt(1, 200, 50);
    ASSERT_EQ(frame(), GameFlow::ends);
    EXPECT_EQ(g().fuel, 60);
    EXPECT_EQ(g().cruiserX[1], 200) << "the cruiser phase did not run";
    EXPECT_EQ(g().orbX[1], 50) << "the orb is not thrown back";
}

struct Landing {
    int shipY, baseX;
    bool refuels;
};

TEST_F(Objects, BaseRefuelsOnceInsideItsWindow) {
    const Landing cases[] = {{149, 32, true},  {159, 52, true},  {148, 40, false},
                             {160, 40, false}, {150, 31, false}, {150, 53, false}};
    for (const Landing& c : cases) {
        SetUp();
        clearOrb();
        moveShipTo(c.shipY);
        g().fuel = 200;
        g().laser = 300;
        g().speed = 0;
        g().baseX = static_cast<std::int16_t>(c.baseX);
        g().baseFresh = 1;
        updateSupplyBase(g(), m());
        EXPECT_EQ(g().docked, c.refuels ? 1 : 0) << c.shipY << "/" << c.baseX;
        EXPECT_EQ(g().fuel, c.refuels ? 320 : 200);
        EXPECT_EQ(g().laser, c.refuels ? 320 : 300);
        EXPECT_EQ(g().score, c.refuels ? -100 : 0);
        if (!c.refuels) continue;
        ASSERT_EQ(host.tones.size(), 120u + 20u);
        EXPECT_EQ(host.tones.front().frequencyHz, 2000);
        EXPECT_EQ(host.tones[119].frequencyHz, 3190);
        EXPECT_EQ(host.tones[120].frequencyHz, 1240);
        EXPECT_EQ(host.tones.back().frequencyHz, 1316);
        EXPECT_EQ(m().screen.pixel(319, 186), 2);
        EXPECT_EQ(m().screen.pixel(319, 194), 1);
        // Standing still under it: the landing test runs again but refuels no more.
        updateSupplyBase(g(), m());
        EXPECT_EQ(g().score, -100);
    }
}

TEST_F(Objects, FullGaugesStillCostAHundredPoints) {
    clearOrb();
    moveShipTo(150);
    g().speed = 2;
    g().baseX = 42;
    g().baseFresh = 1;
    updateSupplyBase(g(), m());
    EXPECT_EQ(g().score, -100);
    EXPECT_TRUE(host.tones.empty());
}

TEST_F(Objects, BaseWaitsOffScreenThenCrossesAndLeaves) {
    g().speed = 12;
    g().baseX = 305;
    g().baseFresh = 1;
    updateSupplyBase(g(), m());
    EXPECT_EQ(g().baseX, 293);
    EXPECT_EQ(g().baseFresh, 1) << "not yet drawn";
    updateSupplyBase(g(), m());
    EXPECT_EQ(g().baseX, 281);
    EXPECT_EQ(g().baseFresh, 0);
    EXPECT_EQ(m().screen.pixel(281 + 7, 154 + 1), 2) << "the mast";
    g().docked = 1;
    moveSprite(g().baseX, g().baseY, m().sprites.base, 12, 154);
    updateSupplyBase(g(), m());
    EXPECT_EQ(g().baseX, 0);
    EXPECT_EQ(g().docked, 0);
    EXPECT_EQ(m().screen.pixel(19, 155), 0);
}

TEST_F(Objects, CruiserMovesByScrollPlusARandomExtraAndEscapesBelowColumn20) {
    struct Case {
        int slot, x, y, speed;
        std::uint32_t rngState;  // before the phase: slot 1 empty rolls once, then the cruiser's
                                 // re-entry roll, extra step and drift
        float extraR, driftR;    // the last two, for the reader
        int movedX, movedY;
    };
    // Column x - speed - 4*slot*extraR and row y + slot*driftR toward the ship (row 100),
    // each in single precision and rounded half away from zero; worked out apart from the
    // game's code.
    const Case cases[] = {
        {1, 100, 50, 2, 3156694, 0.0f, 0.103985012f, 98, 50},
        {1, 100, 50, 2, 13665437, 0.99999994f, 0.091228843f, 94, 50},
        {1, 100, 50, 2, 5253846, 0.125f, 0.728985012f, 98, 51},  // 97.5 and 50.73
        {2, 100, 150, 2, 4203855, 0.0f, 0.103985012f, 98, 150},
        {2, 100, 150, 2, 13765474, 0.99999994f, 0.091228843f, 90, 150},
        {2, 100, 150, 2, 9551, 0.75f, 0.853985012f, 92, 148},
        {2, 200, 150, 6, 1058127, 0.0625f, 0.916485012f, 194, 148},  // 193.5 and 148.17
    };
    for (const Case& c : cases) {
        SetUp();
        g().speed = static_cast<std::int16_t>(c.speed);
        cruiserAt(c.slot, c.x, c.y);
        boltAt(c.slot, 200, 20);  // keeps the slot from firing
        m().rng.setState(c.rngState);
        Rng afterDraws;
        afterDraws.setState(c.rngState);
        for (int draw = 0; draw < c.slot + 2; ++draw) afterDraws.rnd();
        ASSERT_EQ(updateCruisers(g(), m()), GameFlow::continues);
        EXPECT_EQ(g().cruiserX[at(c.slot)], c.movedX) << "slot " << c.slot << ", extra r " << c.extraR;
        EXPECT_EQ(g().cruiserY[at(c.slot)], c.movedY) << "slot " << c.slot << ", drift r " << c.driftR;
        EXPECT_EQ(m().rng.state(), afterDraws.state()) << "one roll for an empty slot, three for a cruiser";
    }

    // Escaping costs 20 points and draws no steering value.
    SetUp();
    g().speed = 4;
    cruiserAt(1, 22, 50);
    boltAt(1, 200, 20);
    ASSERT_EQ(updateCruisers(g(), m()), GameFlow::continues);
    EXPECT_EQ(g().cruiserX[1], 0);
    EXPECT_EQ(g().score, -20);
}

TEST_F(Objects, CruiserShotIsWorthTwentyButRammingWinsOverTheShot) {
    g().speed = 0;
    cruiserAt(1, 100, 100);
    shotAt(110, 105);
    ASSERT_EQ(updateCruisers(g(), m()), GameFlow::continues);
    EXPECT_EQ(g().score, 20);
    EXPECT_EQ(g().cruiserX[1], 0);
    EXPECT_EQ(g().shotActive, 0);

    SetUp();
    g().speed = 0;
    cruiserAt(1, 48, 100);
    shotAt(60, 105);
    ASSERT_EQ(updateCruisers(g(), m()), GameFlow::continues);
    EXPECT_EQ(g().fuel, 310);
    EXPECT_EQ(g().score, -10) << "a hit, and no points for the cruiser";
    EXPECT_EQ(g().cruiserX[1], 0);
}

TEST_F(Objects, BoltStepGrowsWithSectors) {
    const std::pair<int, int> cases[] = {{0, 10}, {15, 10}, {16, 11}, {47, 11}, {48, 12}, {79, 12}, {80, 13}};
    for (const auto& [sectors, step] : cases) {
        SetUp();
        clearOrb();
        g().sectors = static_cast<std::int16_t>(sectors);
        g().speed = 0;
        cruiserAt(1, 290, 30);
        ASSERT_EQ(updateCruisers(g(), m()), GameFlow::continues);
        ASSERT_EQ(g().boltActive[1], 1) << sectors;
        EXPECT_EQ(g().boltStep[1], step) << sectors;
        EXPECT_EQ(g().boltX[1], g().cruiserX[1] - 10 - step) << "fired 10 left of the cruiser, then flew at once";
        EXPECT_EQ(g().boltY[1], g().cruiserY[1] + 4);
    }
}

TEST_F(Objects, FiringLineMovesLeftEveryFourSectors) {
    // The column a cruiser fires from (its column after the frame's move), at a sector count.
    const std::pair<int, int> lines[] = {{0, 250}, {40, 240}, {200, 200}, {800, 50}};
    // The generator before the slot's draws, such that its extra step is 0: at speed 0 the
    // cruiser ends its move where it stood.
    constexpr std::uint32_t noExtraStep = 3156694;
    for (const auto& [sectors, line] : lines) {
        for (const int x : {line, line - 1}) {
            SetUp();
            clearOrb();
            g().speed = 0;
            g().sectors = static_cast<std::int16_t>(sectors);
            cruiserAt(1, x, 30);
            m().rng.setState(noExtraStep);
            ASSERT_EQ(updateCruisers(g(), m()), GameFlow::continues);
            ASSERT_EQ(g().cruiserX[1], x);
            const bool fires = x == line;
            // A bolt fired far left is over within the frame; its step and the firing tune remain.
            EXPECT_EQ(g().boltStep[1] != 0, fires) << "column " << x << " at sector " << sectors;
            EXPECT_EQ(host.tones.size(), fires ? 16u : 0u) << "column " << x << " at sector " << sectors;
        }
    }
}

TEST_F(Objects, EmptySlotsFireFromAThousandSectors) {
    const std::pair<int, bool> cases[] = {{999, false}, {1000, true}};
    for (const auto& [sectors, fires] : cases) {
        SetUp();
        clearOrb();
        g().cruiserCount = 1;
        g().cruiserY[1] = 96;
        g().sectors = static_cast<std::int16_t>(sectors);
        Rng peek = m().rng;
        ASSERT_NE(static_cast<int>(128.0f * peek.rnd()), 2) << "the slot must stay empty for this case";
        ASSERT_EQ(updateCruisers(g(), m()), GameFlow::continues);
        // A bolt fired at column -10 is over in the same frame, hitting a ship within 7 rows.
        EXPECT_EQ(g().fuel, fires ? 310 : 320) << sectors;
        EXPECT_EQ(g().boltActive[1], 0);
    }
}

TEST_F(Objects, BoltHitsWithinSevenRowsOfTheShip) {
    const std::pair<int, bool> cases[] = {{7, true}, {-7, true}, {8, false}, {-8, false}, {0, true}};
    for (const auto& [dy, hits] : cases) {
        SetUp();
        clearOrb();
        g().speed = 0;
        g().cruiserCount = 1;
        boltAt(1, 45, 100 + dy);
        ASSERT_EQ(updateCruisers(g(), m()), GameFlow::continues);
        EXPECT_EQ(g().boltActive[1], 0);
        EXPECT_EQ(g().fuel, hits ? 310 : 320) << dy;
    }
}

TEST_F(Objects, OnlySlotTwosBoltHomes) {
    clearOrb();
    g().speed = 0;
    g().cruiserCount = 2;
    for (int i = 1; i <= 2; ++i) boltAt(i, 200, 60);
    ASSERT_EQ(updateCruisers(g(), m()), GameFlow::continues);
    EXPECT_EQ(g().boltY[1], 60);
    EXPECT_EQ(g().boltY[2], 61);
    EXPECT_EQ(g().boltX[1], 190);
}

TEST_F(Objects, SatellitesSteerByTwoRowsPerSlotNumberAndOvershoot) {
    clearOrb();
    g().speed = 0;
    satelliteAt(1, 200, 101);
    satelliteAt(2, 200, 97);
    std::vector<int> rows1;
    std::vector<int> rows2;
    for (int f = 0; f < 4; ++f) {
        ASSERT_EQ(updateSatellites(g(), m()), GameFlow::continues);
        rows1.push_back(g().satelliteY[1]);
        rows2.push_back(g().satelliteY[2]);
    }
    EXPECT_EQ(rows1, (std::vector<int>{99, 101, 99, 101}));
    EXPECT_EQ(rows2, (std::vector<int>{101, 97, 101, 97}));
    EXPECT_EQ(g().satelliteX[1], 200);
}

TEST_F(Objects, SatelliteShotScoresOneAndThrownBackLandsFurtherLeft) {
    clearOrb();
    g().speed = 0;
    satelliteAt(1, 100, 100);
    shotAt(60, 105);
    ASSERT_EQ(updateSatellites(g(), m()), GameFlow::continues);
    EXPECT_EQ(g().score, 1);
    EXPECT_EQ(g().satelliteX[1], 0);

    SetUp();
    clearOrb();
    g().speed = 0;
    satelliteAt(1, 45, 100);
    ASSERT_EQ(updateSatellites(g(), m()), GameFlow::continues);
    EXPECT_EQ(g().fuel, 310);
    EXPECT_EQ(g().satelliteX[1] % 2, 1);
    EXPECT_GE(g().satelliteX[1], 271);
    EXPECT_LE(g().satelliteX[1], 289);
}

}  // namespace
}  // namespace quorevan
