// Every fact the help tells the player, checked against the game itself.
#include "hosts/common/menu/Help.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "hosts/common/menu/GameKeys.hpp"
#include "hosts/script/KeyNames.hpp"
#include "platform/Font.hpp"
#include "support/GameFixture.hpp"

namespace quorevan::host {
namespace {

using namespace help;

// Looks a key up by its script name, so that tests can type keys such as "left", which have no
// single character to pass to type().
KeyText key(std::string_view name) { return script::keyNamed(name); }

// The base of the other fixtures here. It adds two ways of measuring play, and it drives the real
// game state g() and machine m(), so what the help claims is compared with what the game does.
class Help : public testing::GameFixture {
protected:
    // Frames until the fuel drops by a hit's worth (or the count runs out).
    int framesUntilHit(int most) {
        // The fuel is read before the first frame, and a drop of more than hitFuel counts too,
        // since a key can burn fuel in the same frame. The result counts from 1: framesUntilHit(1)
        // gives 1 for a hit in the next frame and 2 for none. The game ending also counts as a
        // hit.
        const int fuel = g().fuel;
        for (int i = 1; i <= most; ++i) {
            if (frame() == GameFlow::ends || g().fuel <= fuel - hitFuel) return i;
        }
        return most + 1;
    }
    // The rows a frame the ship sinks by itself at a speed, with no climb set, over many frames.
    double sinkPerFrame(int speed) {
        g().speed = static_cast<std::int16_t>(speed);
        g().climb = 0;
        long long sunk = 0;
        // Rows are whole numbers, so a slow sink shows only as an average: a row every 4 frames
        // adds up to 5000 rows here and gives 0.25.
        constexpr int count = 20000;
        for (int i = 0; i < count; ++i) {
            const int before = g().shipY;
            EXPECT_EQ(moveShip(g(), m()), GameFlow::continues);
            // Added up before the ship may be put back below, so the jump to row 100 is never
            // counted as sinking.
            sunk += g().shipY - before;
            // Keeps the ship in the middle rows, where neither the ceiling nor the ground can
            // change how it moves.
            if (g().shipY > 150 || g().shipY < 50) moveShipTo(100);
        }
        return static_cast<double>(sunk) / count;
    }
};

TEST_F(Help, SpeedHasItsStepsAndEachChangeBurnsFuel) {
    const int fuel = g().fuel;
    // One press more than there are steps: with 6 steps of 2 the speeds run 2, 4, up to 12, and
    // the seventh press leaves 12.
    for (int press = 1; press <= speedSteps + 1; ++press) {
        type("6");
        frame();
        EXPECT_EQ(g().speed, std::min(press, speedSteps) * speedStep) << press;
    }
    EXPECT_EQ(g().speed, topSpeed);
    EXPECT_EQ(g().fuel, fuel - speedSteps * fuelPerChange);  // the press past the top burns nothing
    for (int press = 1; press <= speedSteps + 1; ++press) {
        m().keyboard.type(key("left"));
        frame();
    }
    EXPECT_EQ(g().speed, 0);
    // The way down costs the same as the way up, and the last press, made at rest, is free again:
    // 6 and 6 units at 1 unit a change.
    EXPECT_EQ(g().fuel, fuel - 2 * speedSteps * fuelPerChange);
}

TEST_F(Help, ClimbGoesInNotchesThatStaySet) {
    // Low enough to leave room for the whole climb. With 6 notches of 2 rows, the seven presses
    // move the ship 2+4+6+8+10+12+12 = 54 rows, from 160 to 106, and the frame without a key takes
    // it to 94.
    moveShipTo(160);
    const int fuel = g().fuel;
    int row = g().shipY;
    // At rest the ship moves by its climb alone.
    for (int press = 1; press <= climbNotches + 1; ++press) {
        type("8");
        frame();
        const int notches = std::min(press, climbNotches);
        // Rows count downwards from the top of the screen, so a climb is negative.
        EXPECT_EQ(g().climb, -notches * climbNotchRows) << press;
        EXPECT_EQ(g().shipY, row - notches * climbNotchRows) << press;
        row = g().shipY;
    }
    EXPECT_EQ(g().fuel, fuel - climbNotches * fuelPerChange);
    // No key: it goes on climbing, and burns nothing.
    frame();
    EXPECT_EQ(g().shipY, row - climbNotches * climbNotchRows);
    EXPECT_EQ(g().fuel, fuel - climbNotches * fuelPerChange);
}

TEST_F(Help, ASinkOnceSetGoesOnToTheGround) {
    moveShipTo(40);
    m().keyboard.type(key("down"));
    // Typed once, before the first frame. A result of 201 would mean that the ship never reached
    // the ground.
    const int frames = framesUntilHit(200);
    // A notch down from row 40 and nothing more: the ship passes the ground's row and crashes.
    EXPECT_EQ(frames, (groundLimitRow - climbNotchRows - 40) / climbNotchRows + 1);
    // The crash puts the ship back on its landing row, so this is not the row where it struck.
    EXPECT_EQ(g().shipY, landingRow);
}

TEST_F(Help, FlyingSteadyBurnsNoFuel) {
    // Set directly, not by keys, because each key press that changes the speed would burn fuel
    // itself and hide what steady flight costs.
    g().speed = 6;
    const int fuel = g().fuel;
    frames(100);
    EXPECT_EQ(g().fuel, fuel);
}

TEST_F(Help, TheShipSinksByItselfOnlyFasterThanTheFirstStep) {
    for (int speed = 0; speed <= steadyTopSpeed; speed += speedStep) {
        moveShipTo(100);
        // An exact comparison is right here: the average is a whole count of rows divided by the
        // frames, and it is zero if the rows add up to none.
        EXPECT_EQ(sinkPerFrame(speed), 0.0) << speed;
    }
    double fewest = 1e9, most = 0;
    for (int speed = steadyTopSpeed + speedStep; speed <= topSpeed; speed += speedStep) {
        moveShipTo(100);
        // Turns rows a frame into frames a row, the way the help puts it: 0.25 rows a frame is 4
        // frames a row.
        const double framesPerRow = 1.0 / sinkPerFrame(speed);
        fewest = std::min(fewest, framesPerRow);
        most = std::max(most, framesPerRow);
    }
    // The averages are measured, so they are rounded to the whole frames that the help prints
    // before they are compared.
    EXPECT_EQ(std::lround(fewest), sinkFramesLeast);
    EXPECT_EQ(std::lround(most), sinkFramesMost);
}

TEST_F(Help, AClimbStopsAtTheCeiling) {
    struct Case {
        int row, climb, rowAfter, climbAfter;
    };
    // The ceiling is tested on the row before the move, so a climb may end a little past it. With
    // 24 ceiling rows and 2 rows a notch, row 25 still moves to 23 and keeps its climb, while rows
    // 24 and 23 stay where they are and lose it.
    const Case cases[] = {
        {ceilingRows + 1, -climbNotchRows, ceilingRows + 1 - climbNotchRows, -climbNotchRows},
        {ceilingRows, -climbNotchRows, ceilingRows, 0},
        {ceilingRows - 1, -climbNotches * climbNotchRows, ceilingRows - 1, 0},
    };
    for (const Case& c : cases) {
        moveShipTo(c.row);
        g().climb = static_cast<std::int16_t>(c.climb);
        // Calls the ship's move alone instead of a whole frame, so that nothing else in the game
        // can touch the row or the climb.
        ASSERT_EQ(moveShip(g(), m()), GameFlow::continues);
        EXPECT_EQ(g().shipY, c.rowAfter) << c.row;
        EXPECT_EQ(g().climb, c.climbAfter) << c.row;
    }
}

// Each thing that hits costs the same and stops the ship.
enum class Hit { ground, orb, cruiser, bolt, satellite };

class Hits : public Help, public ::testing::WithParamInterface<Hit> {};

TEST_P(Hits, AHitCostsFuelAndPointsAndStopsTheShip) {
    // The ship has to be moving, or the check that a hit stops it would pass without a hit.
    g().speed = 4;
    switch (GetParam()) {
        case Hit::ground:
            // Four rows above the limit with a climb of two notches down, 4 rows a frame, so the
            // ground is reached in the first frame. The climb also gives the check for a cleared
            // climb something to clear.
            moveShipTo(groundLimitRow - 4);
            g().climb = static_cast<std::int16_t>(2 * climbNotchRows);
            break;
        case Hit::orb: moveOrbTo(g().shipX + 8, g().shipY); break;
        case Hit::cruiser: cruiserAt(1, g().shipX + 12, g().shipY); break;
        case Hit::bolt:
            g().cruiserCount = 1;
            boltAt(1, g().shipX + 8, g().shipY);
            break;
        case Hit::satellite: satelliteAt(1, g().shipX + 8, g().shipY); break;
    }
    const int fuel = g().fuel, score = g().score;
    // framesUntilHit also returns 1 when the game ends, so the exact fuel and score are checked
    // afterwards.
    ASSERT_EQ(framesUntilHit(1), 1);
    EXPECT_EQ(g().fuel, fuel - hitFuel);
    EXPECT_EQ(g().score, score - hitPoints);
    EXPECT_EQ(g().speed, 0);
    EXPECT_EQ(g().climb, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, Hits,
                         ::testing::Values(Hit::ground, Hit::orb, Hit::cruiser, Hit::bolt, Hit::satellite));

TEST_F(Help, TheGameEndsWhenTheFuelIsGone) {
    // One change of speed above empty. The key burns that last unit in the first frame, which
    // still goes on; the game ends in the frame after it.
    g().fuel = static_cast<std::int16_t>(gaugeEmptyColumn + fuelPerChange);
    type("6");
    EXPECT_EQ(frame(), GameFlow::continues);
    EXPECT_EQ(frame(), GameFlow::ends);

    // A hit that leaves none ends it at once.
    GameFixture::SetUp();
    // Exactly the fuel of one hit above empty in a fresh game. Unlike fuel burnt by a key, a hit
    // that empties the gauge ends the game in the same frame.
    g().fuel = static_cast<std::int16_t>(gaugeEmptyColumn + hitFuel);
    moveOrbTo(g().shipX + 8, g().shipY);
    EXPECT_EQ(frame(), GameFlow::ends);
}

TEST_F(Help, TheUpperBarIsFuelTheLowerLaserEachOfItsUnits) {
    // Fuel and laser are kept as screen columns, not as units, so the empty column has to be taken
    // off to get the 260 units the help names.
    EXPECT_EQ(g().fuel - gaugeEmptyColumn, gaugeUnits);
    EXPECT_EQ(g().laser - gaugeEmptyColumn, gaugeUnits);
    // The ink of each bar's rows, column by column.
    const auto inked = [&](int top, int bottom) {
        int columns = 0;
        for (int x = 0; x < screenWidth; ++x) {
            bool all = true;
            // A column counts only if each row of the bar is inked there, so other marks that
            // cross part of the band add nothing.
            for (int y = top; y <= bottom; ++y) all = all && m().screen.pixel(x, y) != 0;
            columns += all;
        }
        return columns;
    };
    const int upperTop = 184, upperBottom = 188, lowerTop = 192, lowerBottom = 196;
    // A full bar's first unit shows no change (it is drawn one past the screen's edge).
    type("6 ");
    // The two keys use some of each bar, which takes both past the unit that does not show. The
    // wait lets the shot finish before the columns are first counted.
    frames(20);
    const int upper = inked(upperTop, upperBottom), lower = inked(lowerTop, lowerBottom);
    // Slower and faster twice, one key a frame, makes four changes of speed and ends at the speed
    // it began with. The upper bar must lose four changes' worth and the lower bar nothing, which
    // shows which bar is fuel.
    type("4646");
    frames(4);
    EXPECT_EQ(inked(upperTop, upperBottom), upper - 4 * fuelPerChange);
    EXPECT_EQ(inked(lowerTop, lowerBottom), lower);
    type(" ");
    // Time for the first shot to go, since a second one cannot be fired while it flies.
    frames(20);
    type(" ");
    frames(2);
    EXPECT_EQ(inked(upperTop, upperBottom), upper - 4 * fuelPerChange);
    EXPECT_EQ(inked(lowerTop, lowerBottom), lower - 2 * laserPerShot);
}

TEST_F(Help, AShotUsesLaserAndOneFliesAtATime) {
    const int laser = g().laser;
    type(" ");
    frame();
    EXPECT_EQ(g().shotActive, 1);
    EXPECT_EQ(g().laser, laser - laserPerShot);
    // Pressed while the first shot is still in flight, so it must neither fire nor use laser.
    type(" ");
    frame();
    EXPECT_EQ(g().laser, laser - laserPerShot);
    // An empty laser fires nothing.
    frames(20);
    // The last shot has to be gone, or the key below would be refused because of it and not
    // because of the empty laser.
    ASSERT_EQ(g().shotActive, 0);
    g().laser = static_cast<std::int16_t>(gaugeEmptyColumn);
    type(" ");
    frame();
    EXPECT_EQ(g().shotActive, 0);
    EXPECT_EQ(g().laser, gaugeEmptyColumn);
}

TEST_F(Help, ASectorGivesHalfTheSpeed) {
    // With the orb gone it cannot hit the ship, which would change the score and stop the ship
    // during the count.
    clearOrb();
    for (int speed = speedStep; speed <= topSpeed; speed += speedStep) {
        g().speed = static_cast<std::int16_t>(speed);
        // Far enough left for the next frame to complete the sector at this speed: column 5 at
        // speed 2, which scores 1, and column 25 at speed 12, which scores 6.
        moveMarkerTo(speed + 1 + speed);  // one move short of the left
        const int score = g().score, sectors = g().sectors;
        frame();
        EXPECT_EQ(g().sectors, sectors + 1) << speed;
        EXPECT_EQ(g().score, score + speed / 2) << speed;
    }
    EXPECT_EQ(sectorPointsAtFirstStep, speedStep / 2);
    EXPECT_EQ(sectorPointsAtTop, topSpeed / 2);
}

// What each thing shot or let by is worth; the shot is in flight at (100, 80) and moves on by
// its step before the objects move.
enum class Scored { cruiserShot, cruiserPast, satelliteShot, orbShot };

// Each case pairs an event with the change in score it must bring, so a loss is given as a
// negative number.
class Points : public Help, public ::testing::WithParamInterface<std::pair<Scored, int>> {};

TEST_P(Points, EachIsWorthWhatTheHelpSays) {
    const auto [what, points] = GetParam();
    clearOrb();
    g().shotStep = static_cast<std::int16_t>(shotStepColumns);
    switch (what) {
        case Scored::cruiserShot:
            shotAt(100, 80);
            cruiserAt(1, 125, 76);
            break;
        case Scored::cruiserPast:
            // The ship has to be moving for the cruiser near the left edge to pass out of the
            // picture within the one frame played.
            g().speed = 4;
            cruiserAt(1, 21, 30);
            break;
        case Scored::satelliteShot:
            shotAt(100, 80);
            satelliteAt(1, 125, 76);
            break;
        case Scored::orbShot:
            shotAt(100, 80);
            moveOrbTo(125, 76);
            break;
    }
    const int score = g().score;
    frame();
    EXPECT_EQ(g().score, score + points);
    // A collision would cost points as well, so full fuel shows that the score changed through the
    // event alone.
    EXPECT_EQ(g().fuel, gaugeFullColumn);  // no hit
}

INSTANTIATE_TEST_SUITE_P(EveryKind, Points,
                         ::testing::Values(std::pair{Scored::cruiserShot, cruiserShotPoints},
                                           std::pair{Scored::cruiserPast, -cruiserPastPoints},
                                           std::pair{Scored::satelliteShot, satelliteShotPoints},
                                           std::pair{Scored::orbShot, orbShotPoints}));

// Runs the marker to the end of a sector at the first speed step, `sectors` passed before it.
class Sectors : public Help {
protected:
    void passSector(int sectors) {
        // The sector count and the distance are set together, as if that many sectors had been
        // flown. At speed 2 the marker starts at column 5, and one frame completes the next
        // sector.
        g().sectors = static_cast<std::int16_t>(sectors);
        g().distance = static_cast<std::int16_t>(sectors);
        g().speed = static_cast<std::int16_t>(speedStep);
        moveMarkerTo(2 * speedStep + 1);
        frame();
        // A failed ASSERT leaves only this helper, not the test that called it, so the checks
        // after the call still run.
        ASSERT_EQ(g().sectors, sectors + 1);
    }
};

TEST_F(Sectors, SatellitesAndCruisersComeWhenTheHelpSays) {
    // The argument is the number of sectors passed before this one. With satellites from sector
    // 20, passing 18 makes it 19 and brings none; passing 19 makes it 20 and brings the first.
    // Cruisers are checked the same way around 40.
    passSector(satellitesFromSector - 2);
    EXPECT_EQ(g().satelliteCount, 0);
    passSector(satellitesFromSector - 1);
    EXPECT_EQ(g().satelliteCount, 1);
    passSector(cruisersFromSector - 2);
    EXPECT_EQ(g().cruiserCount, 0);
    passSector(cruisersFromSector - 1);
    EXPECT_EQ(g().cruiserCount, 1);
}

TEST_F(Sectors, ABaseComesEveryFiftySectorsOnceTheLastHasGone) {
    clearOrb();
    // A base is placed off to the right and moves in at once by the speed.
    constexpr int placedFrom = 400 - speedStep;
    // With a base every 50 sectors, reaching 49 brings none and reaching 50 brings one.
    passSector(baseEverySectors - 2);
    EXPECT_EQ(g().baseX, 0);
    passSector(baseEverySectors - 1);
    EXPECT_GE(g().baseX, placedFrom);
    // The first still on its way: no other.
    const int before = g().baseX;
    passSector(2 * baseEverySectors - 1);
    // Sector 100 is due a base as well, but the first one has only moved on by one step and was
    // not replaced.
    EXPECT_EQ(g().baseX, before - speedStep);
    // Zero means that no base is on its way, so sector 150 may bring one again, while sector 151
    // must not.
    g().baseX = 0;
    passSector(3 * baseEverySectors - 1);
    EXPECT_GE(g().baseX, placedFrom);
    g().baseX = 0;
    passSector(3 * baseEverySectors);
    EXPECT_EQ(g().baseX, 0);
}

TEST_F(Help, DockingRefuelsOncePerBaseForItsPoints) {
    struct Case {
        int row;
        bool refuels;
    };
    // Both edge rows of the dock still refuel, and the rows just outside them do not.
    const Case cases[] = {
        {dockTopRow - 1, false}, {dockTopRow, true}, {dockBottomRow, true}, {dockBottomRow + 1, false}};
    for (const Case& c : cases) {
        GameFixture::SetUp();
        clearOrb();
        moveShipTo(c.row);
        // One unit left, so the whole 250 fits below the full 260 and the fuel gained can be
        // checked exactly.
        g().fuel = static_cast<std::int16_t>(gaugeEmptyColumn + 1);
        g().laser = 100;
        g().baseX = 45;  // under the ship
        g().baseFresh = 1;
        const int score = g().score;
        frame();
        EXPECT_EQ(g().fuel, gaugeEmptyColumn + 1 + (c.refuels ? refuelFuel : 0)) << c.row;
        EXPECT_EQ(g().laser, 100 + (c.refuels ? refuelLaser : 0)) << c.row;
        // Docking takes points away: a refuel lowers the score by 100.
        EXPECT_EQ(g().score, score - (c.refuels ? refuelPoints : 0)) << c.row;
        // Once for each base.
        frame();
        EXPECT_EQ(g().score, score - (c.refuels ? refuelPoints : 0)) << c.row;
    }
    // Up to full.
    g().docked = 0;
    g().fuel = gaugeFullColumn - 10;
    g().laser = gaugeFullColumn - 5;
    moveShipTo(dockTopRow);
    frame();
    EXPECT_EQ(g().fuel, gaugeFullColumn);
    EXPECT_EQ(g().laser, gaugeFullColumn);
}

TEST_F(Help, ThePauseKeyEatsTheKeyThatEndsIt) {
    // The first key pauses and the 6 ends the pause. That 6 must not reach the controls, so the
    // speed changes only with the next one.
    type("a6");
    frame();
    EXPECT_EQ(g().speed, 0);
    type("6");
    frame();
    EXPECT_EQ(g().speed, speedStep);
}

// The rating the game gives a score and sectors at the end of a game.
class Ratings : public Help {
protected:
    std::string_view ratingAt(int points, int sectors) {
        GameFixture::SetUp();
        g().score = static_cast<std::int16_t>(points);
        g().sectors = static_cast<std::int16_t>(sectors);
        // The star ends the game in play; the x typed after it answers the game-over screen, where
        // it means leave.
        type("*");
        EXPECT_EQ(frame(), GameFlow::ends);
        type("x");
        EXPECT_EQ(gameOver(g(), m()), Choice::leave);
        // Kept in the fixture because the function returns a view: the text stays valid after the
        // return, until the next call replaces it.
        shown = g().rating;
        return shown;
    }
    std::string shown;
};

TEST_F(Ratings, EachNeedsItsPointsAndSectors) {
    // Starts at the second rating, since each one is compared with the one below it. THIRD CLASS
    // needs 101 points and 51 sectors, so 100 with 51, or 101 with 50, must give the rating before
    // it.
    for (std::size_t i = 1; i < ratings.size(); ++i) {
        const Rating& r = ratings[i];
        SCOPED_TRACE(std::string(r.name));
        EXPECT_EQ(ratingAt(r.points, r.sectors), r.shown);
        EXPECT_EQ(ratingAt(r.points - 1, r.sectors), ratings[i - 1].shown);
        EXPECT_EQ(ratingAt(r.points, r.sectors - 1), ratings[i - 1].shown);
        if (i + 1 < ratings.size()) {
            // One short of the next rating on one count keeps this rating, even with the other
            // count at 32767, the most a 16-bit field holds.
            EXPECT_EQ(ratingAt(ratings[i + 1].points - 1, 32767), r.shown);
            EXPECT_EQ(ratingAt(32767, ratings[i + 1].sectors - 1), r.shown);
        }
    }
    EXPECT_EQ(ratingAt(32767, 32767), ratings.back().shown);
    // A first game: five crashes of six hits, and no score to speak of.
    EXPECT_EQ(ratingAt(-47, 12), ratings.front().shown);
}

// The keys the help lists are the keys the game acts on, every key text there is.
class Keys : public Help {
protected:
    static std::vector<KeyText> everyKey() {
        std::vector<KeyText> keys;
        // Each of the 256 codes is tried both as a plain character and as an extended key, 512 key
        // texts in all.
        for (int c = 0; c < 256; ++c) {
            keys.push_back(KeyText::character(static_cast<char>(c)));
            keys.push_back(KeyText::extended(static_cast<char>(c)));
        }
        return keys;
    }
};

TEST_F(Keys, InPlay) {
    for (const KeyText k : everyKey()) {
        // Starts at the first speed step because both faster and slower show from there; at rest,
        // slower would change nothing.
        g().speed = static_cast<std::int16_t>(speedStep);
        g().climb = 0;
        g().moved = 0;
        g().shotActive = 0;
        g().laser = gaugeFullColumn;
        g().lastChar = KeyText::none();
        m().keyboard.type(k);
        // Holds the index of the action seen, in the order of gameActions: faster, slower, climb,
        // sink, fire, pause, end. It stays empty for a key that does nothing.
        std::optional<std::size_t> did;
        try {
            if (readKey(g(), m()) == GameFlow::ends) {
                did = 6;
            } else {
                actOnKey(g(), m());
                if (g().speed > speedStep) did = 0;
                if (g().speed < speedStep) did = 1;
                if (g().climb < 0) did = 2;
                if (g().climb > 0) did = 3;
                if (g().shotActive == 1) did = 4;
            }
        } catch (const RunEnded&) {
            did = 5;  // paused, waiting for a key
        }
        // Works in both directions: a listed key must act as listed, and a key that does nothing
        // must not be listed.
        EXPECT_EQ(actionOf(PadScreen::play, k), did) << script::nameOfKey(k);
    }
    const auto actions = gameActions(PadScreen::play);
    ASSERT_EQ(actions.size(), 7u);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        for (const KeyText k : actions[i].keys) EXPECT_EQ(actionOf(PadScreen::play, k), i) << actions[i].label;
    }
}

TEST_F(Keys, AtTheQuestionTheInstructionsAndGameOver) {
    for (const KeyText k : everyKey()) {
        SCOPED_TRACE(script::nameOfKey(k));
        m().keyboard.type(k);
        std::optional<std::size_t> answered;
        try {
            showTitleScreen(g(), m());
            // The title screen returns nothing to compare, so the answer is read from the display
            // mode it leaves: grey is the second answer, another mode the first. A key that is no
            // answer leaves the screen waiting, which ends in RunEnded and no value.
            answered = m().screen.mode() == DisplayMode::grey ? 1 : 0;
        } catch (const RunEnded&) {
        }
        EXPECT_EQ(actionOf(PadScreen::question, k), answered);

        m().keyboard.type(k);
        bool started = true;
        try {
            showInstructions(g(), m());
        } catch (const RunEnded&) {
            started = false;
        }
        // The instructions accept each key there is, so all of them must map to the one action.
        EXPECT_TRUE(started);
        EXPECT_EQ(actionOf(PadScreen::instructions, k), 0u);

        m().keyboard.type(k);
        std::optional<std::size_t> chose;
        try {
            chose = gameOver(g(), m()) == Choice::playAgain ? 0 : 1;
        } catch (const RunEnded&) {
        }
        EXPECT_EQ(actionOf(PadScreen::gameOver, k), chose);
    }
    for (const PadScreen s : {PadScreen::question, PadScreen::gameOver}) {
        const auto actions = gameActions(s);
        for (std::size_t i = 0; i < actions.size(); ++i) {
            for (const KeyText k : actions[i].keys) EXPECT_EQ(actionOf(s, k), i) << actions[i].label;
        }
    }
}

TEST(HelpPages, EveryLineFitsThePanel) {
    KeyBindings bindings;
    // Long key lists wrap too.
    for (const char c : std::string_view("qwertyuiopsdfghjkl"))
        bindings.bind(PadScreen::play, KeyText::character(c), key("up"));
    for (const PortScreen s : {PortScreen::question, PortScreen::instructions, PortScreen::play, PortScreen::gameOver,
                               PortScreen::watching}) {
        for (const HelpPage& page : helpPages(s, bindings)) {
            SCOPED_TRACE(page.title);
            EXPECT_LE(page.title.size(), static_cast<std::size_t>(helpColumns));
            EXPECT_LE(page.lines.size(), static_cast<std::size_t>(helpLines));
            for (const std::string& line : page.lines) {
                EXPECT_LE(line.size(), static_cast<std::size_t>(helpColumns)) << line;
                // A character whose glyph looks like the blank would vanish on the screen, so only
                // the space itself may have that glyph.
                for (const char c : line)
                    EXPECT_TRUE(c == ' ' || glyphFor(static_cast<unsigned char>(c)) != glyphFor(' ')) << line;
            }
        }
    }
}

// The help's text says the numbers above, not others.
TEST(HelpPages, TheRulesSayTheirNumbers) {
    const std::vector<HelpPage> pages = helpPages(PortScreen::play, KeyBindings{});
    std::string all;
    for (const HelpPage& page : pages) {
        for (const std::string& line : page.lines) all += line + "\n";
    }
    const auto says = [&](const std::string& words) {
        // Words may wrap: compare with line ends as blanks.
        std::string flat = all;
        // Works on a copy, so the joined text keeps its line ends for the next search.
        std::replace(flat.begin(), flat.end(), '\n', ' ');
        return flat.find(words) != std::string::npos;
    };
    EXPECT_TRUE(says("Speed has 6 steps"));
    EXPECT_TRUE(says("6 up and 6 down"));
    EXPECT_TRUE(says("2 rows a frame"));
    EXPECT_TRUE(says("about a row every 3 to 5 frames"));
    EXPECT_TRUE(says("A climb stops 24 rows from the top"));
    EXPECT_TRUE(says("each holds 260 units"));
    EXPECT_TRUE(says("burns 1 unit of fuel"));
    EXPECT_TRUE(says("A hit costs 10 fuel and 10 points"));
    EXPECT_TRUE(says("1 point at the first step, 6 at the top"));
    EXPECT_TRUE(says("shot: +20, past you: -20"));
    EXPECT_TRUE(says("shot: +1"));
    EXPECT_TRUE(says("Every 50 sectors a supply base comes"));
    EXPECT_TRUE(says("+250 fuel and +20 laser, up to full, for 100 points"));
    EXPECT_TRUE(says("from sector 20"));
    EXPECT_TRUE(says("from sector 40"));
    // The spaces between the columns are part of the match, so a change to the table's layout
    // fails here too.
    EXPECT_TRUE(says("THIRD CLASS        101       51"));
    EXPECT_TRUE(says("SPACE ACE         1000      300"));
}

TEST(HelpPages, TheKeysPageListsThePlayersKeys) {
    KeyBindings bindings;
    // Three kinds of change: W joins the up arrow, 8 is unbound, and 6 moves from faster to sink.
    // The page must then show W without 8 for climb, 6 beside 2 for sink, and the right arrow
    // alone for faster.
    bindings.bind(PadScreen::play, key("w"), key("up"));
    bindings.bind(PadScreen::play, key("8"), std::nullopt);
    bindings.bind(PadScreen::play, key("6"), key("down"));
    const HelpPage page = helpPages(PortScreen::play, bindings).front();
    const auto line = [&](std::string_view label) {
        for (const std::string& l : page.lines) {
            if (l.starts_with(label)) return l;
        }
        // A label that is not found gives an empty string, so the comparison fails and prints the
        // missing line.
        return std::string();
    };
    EXPECT_EQ(line("FASTER"), "FASTER        \x1a");
    EXPECT_EQ(line("CLIMB"), "CLIMB         \x18 W");
    EXPECT_EQ(line("SINK"), "SINK          \x19 2 6");
    EXPECT_EQ(line("END GAME"), "END GAME      *");
    // A space is named, never shown as a blank.
    EXPECT_EQ(line("FIRE"), "FIRE          SPACE");
    EXPECT_EQ(keyCapName(KeyText::character(' ')), "SPACE");
    EXPECT_EQ(line("ESC"), "ESC           the menu");
    EXPECT_EQ(line("CTRL+Q"), "CTRL+Q        quit");
    EXPECT_EQ(line("F11"), "F11  F12      fullscreen  screenshot");

    const HelpPage watching = helpPages(PortScreen::watching, bindings).front();
    EXPECT_EQ(watching.title, "KEYS: WATCHING");
    EXPECT_EQ(watching.lines.front(), "\x1a HELD        play 8 times as fast");
}

// Each page's tables stand apart from the text above them: the line before a table's first
// entry is blank.
TEST(HelpPages, ATableStandsApartFromTheTextAboveIt) {
    for (const HelpPage& page : helpPages(PortScreen::play, KeyBindings{})) {
        // Starts at the second line, because a table that opens a page has no text above it to
        // stand apart from.
        for (std::size_t i = 1; i < page.lines.size(); ++i) {
            const std::string& l = page.lines[i];
            if (!l.starts_with("CRUISER") && !l.starts_with("FASTER") && !l.starts_with("ESC")) continue;
            EXPECT_EQ(page.lines[i - 1], "") << page.title << ": " << page.lines[i - 1] << " / " << l;
        }
    }
}

}  // namespace
}  // namespace quorevan::host
