#include "objects/Objects.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "support/GameFixture.hpp"

namespace quorevan {
namespace {

using Objects = testing::GameFixture;

// Empties orb slot 1 so an object phase can be tested alone.
void clearOrb(GameState& g, Machine& m) {
    m.screen.putSprite(g.orbX[1], g.orbY[1], m.sprites.orb);
    g.orbX[1] = 0;
}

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
    int trues = 0;
    const int rolls = 128 * 2000;
    for (int i = 0; i < rolls; ++i) {
        Rng peek = m.rng;
        const bool expected = static_cast<int>(128.0f * peek.rnd()) == 2;
        const bool got = rollReentry(m);
        ASSERT_EQ(got, expected);
        trues += got;
    }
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
    m().screen.putSprite(g().orbX[1], g().orbY[1], m().sprites.orb);
    g().speed = 4;
    g().orbX[1] = 8;
    g().orbY[1] = 100;
    m().screen.putSprite(8, 100, m().sprites.orb);
    ASSERT_EQ(updateOrbs(g(), m()), GameFlow::continues);
    EXPECT_EQ(g().orbX[1], 0);
    EXPECT_EQ(g().fuel, 320);
}

TEST_F(Objects, ShotWinsOverTheShipForOrbs) {
    m().screen.putSprite(g().orbX[1], g().orbY[1], m().sprites.orb);
    g().orbX[1] = 50;
    g().orbY[1] = 100;
    m().screen.putSprite(50, 100, m().sprites.orb);
    g().shotActive = 1;
    g().shotX = 60;
    g().shotY = 105;
    m().screen.putSprite(60, 105, m().sprites.beam);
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
    m().screen.putSprite(g().orbX[1], g().orbY[1], m().sprites.orb);
    g().orbX[1] = 50;
    g().orbY[1] = 100;
    m().screen.putSprite(50, 100, m().sprites.orb);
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
    m().screen.putSprite(g().orbX[1], g().orbY[1], m().sprites.orb);
    g().orbX[1] = 52;
    g().orbY[1] = 100;
    m().screen.putSprite(52, 100, m().sprites.orb);
    g().fuel = 70;
    g().speed = 2;
    g().cruiserCount = 1;
    g().cruiserX[1] = 200;
    g().cruiserY[1] = 50;
    m().screen.putSprite(200, 50, m().sprites.cruiser);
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
        clearOrb(g(), m());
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
    clearOrb(g(), m());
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
    m().screen.putSprite(281, 154, m().sprites.base);
    g().baseX = 12;
    m().screen.putSprite(12, 154, m().sprites.base);
    updateSupplyBase(g(), m());
    EXPECT_EQ(g().baseX, 0);
    EXPECT_EQ(g().docked, 0);
    EXPECT_EQ(m().screen.pixel(19, 155), 0);
}

// Puts a cruiser in slot i without touching the generator.
void placeCruiser(GameState& g, Machine& m, int i, int x, int y) {
    g.cruiserCount = static_cast<std::int16_t>(std::max<int>(g.cruiserCount, i));
    g.cruiserX[at(i)] = static_cast<std::int16_t>(x);
    g.cruiserY[at(i)] = static_cast<std::int16_t>(y);
    m.screen.putSprite(x, y, m.sprites.cruiser);
}

TEST_F(Objects, CruiserMovesByScrollPlusARandomExtraAndEscapesBelowColumn20) {
    g().speed = 2;
    placeCruiser(g(), m(), 1, 100, 50);
    g().boltActive[1] = 1;  // keep the slot from firing
    g().boltX[1] = 200;
    g().boltY[1] = 20;
    m().screen.putSprite(200, 20, m().sprites.bolt);
    Rng predicted = m().rng;
    predicted.rnd();
    const float extra = 4.0f * predicted.rnd();
    const int expectedX = nearest(98.0f - extra);
    const float drift = 1.0f * predicted.rnd();  // toward the ship below it
    ASSERT_EQ(updateCruisers(g(), m()), GameFlow::continues);
    EXPECT_EQ(g().cruiserX[1], expectedX);
    EXPECT_EQ(g().cruiserY[1], nearest(50.0f + drift));
    EXPECT_EQ(m().rng.state(), predicted.state());

    // Escaping costs 20 points and draws no steering value.
    SetUp();
    g().speed = 4;
    placeCruiser(g(), m(), 1, 22, 50);
    g().boltActive[1] = 1;
    g().boltX[1] = 200;
    g().boltY[1] = 20;
    m().screen.putSprite(200, 20, m().sprites.bolt);
    ASSERT_EQ(updateCruisers(g(), m()), GameFlow::continues);
    EXPECT_EQ(g().cruiserX[1], 0);
    EXPECT_EQ(g().score, -20);
}

TEST_F(Objects, CruiserShotIsWorthTwentyButRammingWinsOverTheShot) {
    g().speed = 0;
    placeCruiser(g(), m(), 1, 100, 100);
    g().shotActive = 1;
    g().shotX = 110;
    g().shotY = 105;
    m().screen.putSprite(110, 105, m().sprites.beam);
    ASSERT_EQ(updateCruisers(g(), m()), GameFlow::continues);
    EXPECT_EQ(g().score, 20);
    EXPECT_EQ(g().cruiserX[1], 0);
    EXPECT_EQ(g().shotActive, 0);

    SetUp();
    g().speed = 0;
    placeCruiser(g(), m(), 1, 48, 100);
    g().shotActive = 1;
    g().shotX = 60;
    g().shotY = 105;
    m().screen.putSprite(60, 105, m().sprites.beam);
    ASSERT_EQ(updateCruisers(g(), m()), GameFlow::continues);
    EXPECT_EQ(g().fuel, 310);
    EXPECT_EQ(g().score, -10) << "a hit, and no points for the cruiser";
    EXPECT_EQ(g().cruiserX[1], 0);
}

TEST_F(Objects, BoltStepGrowsWithSectors) {
    const std::pair<int, int> cases[] = {{0, 10}, {15, 10}, {16, 11}, {47, 11}, {48, 12}, {79, 12}, {80, 13}};
    for (const auto& [sectors, step] : cases) {
        SetUp();
        clearOrb(g(), m());
        g().sectors = static_cast<std::int16_t>(sectors);
        g().speed = 0;
        placeCruiser(g(), m(), 1, 290, 30);
        ASSERT_EQ(updateCruisers(g(), m()), GameFlow::continues);
        ASSERT_EQ(g().boltActive[1], 1) << sectors;
        EXPECT_EQ(g().boltStep[1], step) << sectors;
        EXPECT_EQ(g().boltX[1], g().cruiserX[1] - 10 - step) << "fired 10 left of the cruiser, then flew at once";
        EXPECT_EQ(g().boltY[1], g().cruiserY[1] + 4);
    }
}

TEST_F(Objects, FiringLineMovesLeftEveryFourSectors) {
    // A slot fires while 4 * cruiserX + sectors >= 1000, cruiserX taken after this frame's move.
    const std::pair<int, int> cases[] = {{252, 0}, {248, 0}, {243, 40}, {238, 40}, {203, 200}, {52, 800}, {46, 800}};
    int fired = 0;
    int held = 0;
    for (const auto& [x, sectors] : cases) {
        SetUp();
        clearOrb(g(), m());
        g().speed = 0;
        g().sectors = static_cast<std::int16_t>(sectors);
        placeCruiser(g(), m(), 1, x, 30);
        Rng predicted = m().rng;
        predicted.rnd();
        const int moved = nearest(static_cast<float>(x) - 4.0f * predicted.rnd());
        ASSERT_EQ(updateCruisers(g(), m()), GameFlow::continues);
        ASSERT_EQ(g().cruiserX[1], moved);
        const bool fires = 4 * moved + sectors >= 1000;
        // A bolt fired far left is over within the frame; its step and the firing tune remain.
        EXPECT_EQ(g().boltStep[1] != 0, fires) << x << "/" << sectors << " moved to " << moved;
        EXPECT_EQ(host.tones.size(), fires ? 16u : 0u);
        (fires ? fired : held) += 1;
    }
    EXPECT_GT(fired, 0);
    EXPECT_GT(held, 0);
}

TEST_F(Objects, EmptySlotsFireFromAThousandSectors) {
    const std::pair<int, bool> cases[] = {{999, false}, {1000, true}};
    for (const auto& [sectors, fires] : cases) {
        SetUp();
        clearOrb(g(), m());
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
        clearOrb(g(), m());
        g().speed = 0;
        g().cruiserCount = 1;
        g().boltActive[1] = 1;
        g().boltStep[1] = 10;
        g().boltX[1] = 45;
        g().boltY[1] = static_cast<std::int16_t>(100 + dy);
        m().screen.putSprite(45, 100 + dy, m().sprites.bolt);
        ASSERT_EQ(updateCruisers(g(), m()), GameFlow::continues);
        EXPECT_EQ(g().boltActive[1], 0);
        EXPECT_EQ(g().fuel, hits ? 310 : 320) << dy;
    }
}

TEST_F(Objects, OnlySlotTwosBoltHomes) {
    clearOrb(g(), m());
    g().speed = 0;
    g().cruiserCount = 2;
    for (int i = 1; i <= 2; ++i) {
        g().boltActive[at(i)] = 1;
        g().boltStep[at(i)] = 10;
        g().boltX[at(i)] = 200;
        g().boltY[at(i)] = 60;
        m().screen.putSprite(200, 60, m().sprites.bolt);
    }
    ASSERT_EQ(updateCruisers(g(), m()), GameFlow::continues);
    EXPECT_EQ(g().boltY[1], 60);
    EXPECT_EQ(g().boltY[2], 61);
    EXPECT_EQ(g().boltX[1], 190);
}

TEST_F(Objects, SatellitesSteerByTwoRowsPerSlotNumberAndOvershoot) {
    clearOrb(g(), m());
    g().speed = 0;
    g().satelliteCount = 2;
    const int start[] = {0, 101, 97};
    for (int i = 1; i <= 2; ++i) {
        g().satelliteX[at(i)] = 200;
        g().satelliteY[at(i)] = static_cast<std::int16_t>(start[i]);
        m().screen.putSprite(200, start[i], m().sprites.satellite);
    }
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
    clearOrb(g(), m());
    g().speed = 0;
    g().satelliteCount = 1;
    g().satelliteX[1] = 100;
    g().satelliteY[1] = 100;
    m().screen.putSprite(100, 100, m().sprites.satellite);
    g().shotActive = 1;
    g().shotX = 60;
    g().shotY = 105;
    m().screen.putSprite(60, 105, m().sprites.beam);
    ASSERT_EQ(updateSatellites(g(), m()), GameFlow::continues);
    EXPECT_EQ(g().score, 1);
    EXPECT_EQ(g().satelliteX[1], 0);

    SetUp();
    clearOrb(g(), m());
    g().speed = 0;
    g().satelliteCount = 1;
    g().satelliteX[1] = 45;
    g().satelliteY[1] = 100;
    m().screen.putSprite(45, 100, m().sprites.satellite);
    ASSERT_EQ(updateSatellites(g(), m()), GameFlow::continues);
    EXPECT_EQ(g().fuel, 310);
    EXPECT_EQ(g().satelliteX[1] % 2, 1);
    EXPECT_GE(g().satelliteX[1], 271);
    EXPECT_LE(g().satelliteX[1], 289);
}

}  // namespace
}  // namespace quorevan
