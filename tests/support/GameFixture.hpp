#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

#include "flow/Program.hpp"
#include "support/FakeHost.hpp"
#include "support/SpriteMoves.hpp"

namespace quorevan::testing {

// The first game after a launch, reached through the title and instruction screens;
// frames are run one at a time.
class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        program = std::make_unique<Program>(host);
        startUp(*program);
        type("y ");
        showTitleScreen(g(), m());
        showInstructions(g(), m());
        setUpGame(g(), m());
        host.tones.clear();
    }

    GameState& g() { return program->game; }
    Machine& m() { return program->machine; }

    void type(std::string_view keys) {
        for (const char c : keys) m().keyboard.type(KeyText::character(c));
    }
    GameFlow frame() { return runFrame(g(), m()); }
    // Runs frames until the game ends or the count runs out; returns the frames run.
    int frames(int count) {
        for (int i = 1; i <= count; ++i) {
            if (frame() == GameFlow::ends) return i;
        }
        return count;
    }
    // Corners changed as the game changes them, the screen kept in step (see SpriteMoves.hpp).
    void moveSprite(std::int16_t& x, std::int16_t& y, const Sprite& sprite, int toX, int toY) {
        testing::moveSprite(m().screen, sprite, x, y, toX, toY);
    }
    void moveShipTo(int y) { moveSprite(g().shipX, g().shipY, m().sprites.ship, g().shipX, y); }
    void moveMarkerTo(int x) { moveSprite(g().markerX[1], g().markerY[1], m().sprites.marker, x, g().markerY[1]); }
    // The first orb, out at the start, moved; or taken off, leaving its slot empty.
    void moveOrbTo(int x, int y) { moveSprite(g().orbX[1], g().orbY[1], m().sprites.orb, x, y); }
    void clearOrb() { moveOrbTo(0, g().orbY[1]); }
    // A laser shot in flight with its corner here.
    void shotAt(int x, int y) {
        if (g().shotActive == 0) g().shotX = 0;  // a shot that hit keeps its corner, but is gone
        g().shotActive = 1;
        moveSprite(g().shotX, g().shotY, m().sprites.beam, x, y);
    }
    // An object in slot i (slots up to i counted in), without touching the generator.
    void cruiserAt(int i, int x, int y) {
        g().cruiserCount = std::max(g().cruiserCount, static_cast<std::int16_t>(i));
        moveSprite(g().cruiserX[at(i)], g().cruiserY[at(i)], m().sprites.cruiser, x, y);
    }
    void satelliteAt(int i, int x, int y) {
        g().satelliteCount = std::max(g().satelliteCount, static_cast<std::int16_t>(i));
        moveSprite(g().satelliteX[at(i)], g().satelliteY[at(i)], m().sprites.satellite, x, y);
    }
    // A bolt of slot i in flight.
    void boltAt(int i, int x, int y, int step = 10) {
        if (g().boltActive[at(i)] == 0) g().boltX[at(i)] = 0;  // an ended bolt keeps its corner, but is gone
        g().boltActive[at(i)] = 1;
        g().boltStep[at(i)] = static_cast<std::int16_t>(step);
        moveSprite(g().boltX[at(i)], g().boltY[at(i)], m().sprites.bolt, x, y);
    }

    FakeHost host;
    std::unique_ptr<Program> program;
};

}  // namespace quorevan::testing
