#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "flow/Program.hpp"
#include "support/FakeHost.hpp"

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
    // Redraws the ship elsewhere, keeping the one-sprite-on-screen rule.
    void moveShipTo(int y) {
        m().screen.putSprite(g().shipX, g().shipY, m().sprites.ship);
        g().shipY = static_cast<std::int16_t>(y);
        m().screen.putSprite(g().shipX, g().shipY, m().sprites.ship);
    }

    FakeHost host;
    std::unique_ptr<Program> program;
};

}  // namespace quorevan::testing
