#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <variant>

#include "RandomPlayer.hpp"
#include "Reproduction.hpp"
#include "hosts/replay/Outputs.hpp"
#include "hosts/replay/ReplayHost.hpp"
#include "hosts/script/Script.hpp"

namespace quorevan::stress {
namespace {

// Random play that, at the first frame from `from` on where `applies` holds, spoils the
// screen or the state the way a faulty frame would, just before the frame's check.
class SpoilingPlayer : public RandomPlayer {
public:
    using Condition = std::function<bool(const GameState&)>;
    using Spoil = std::function<void(GameState&, Machine&)>;

    SpoilingPlayer(std::uint64_t seed, std::uint64_t from, Condition applies, Spoil spoil)
        : RandomPlayer({seed, 1'000'000}), from_(from), applies_(std::move(applies)), spoil_(std::move(spoil)) {}

    void frameEnds(const GameState& g) override {
        if (spoiledAt == 0 && frames() >= from_ && applies_(g)) {
            spoiledAt = frames();
            spoil_(program().game, program().machine);
        }
        RandomPlayer::frameEnds(g);
    }

    std::uint64_t spoiledAt = 0;

private:
    std::uint64_t from_;
    Condition applies_;
    Spoil spoil_;
};

// A lit pixel of the field that no sprite covers.
bool findBarePixel(const GameState& g, const Machine& m, int& x, int& y) {
    const Placements live = livePlacements(g, m.sprites);
    for (y = 10; y < 178; ++y) {
        for (x = 0; x < screenWidth; ++x) {
            if (m.screen.pixel(x, y) == 0) continue;
            bool covered = false;
            for (const Placement& p : live) {
                covered = covered || (x >= p.x && y >= p.y && x < p.x + p.sprite->width && y < p.y + p.sprite->height);
            }
            if (!covered) return true;
        }
    }
    return false;
}

struct ReplayResult {
    std::string state;
    Screen::Pixels screen{};
    std::uint64_t games = 0;
};

// Plays a script through the runner's host, as quorevan-replay --frames does.
ReplayResult replay(const std::string& scriptText, std::uint64_t frames) {
    auto parsed = script::parseScript(scriptText);
    const auto* script = std::get_if<script::Script>(&parsed);
    if (script == nullptr) {
        ADD_FAILURE() << "the written script does not parse: line " << std::get<script::ScriptError>(parsed).lineNumber
                      << ": " << std::get<script::ScriptError>(parsed).message;
        return {};
    }
    replay::ReplayHost host(*script, {frames, nullptr, nullptr});
    auto program = std::make_unique<Program>(host);
    EXPECT_EQ(host.play(*program), replay::EndReason::frames);
    return {replay::stateJson(program->game, host.frames(), program->machine.rng.state()),
            program->machine.screen.pixels(), host.games()};
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Spoiling {
    const char* what;
    SpoilingPlayer::Condition applies;
    SpoilingPlayer::Spoil spoil;
    const char* reported;
    bool screenOnly;  // the state is untouched, so the reproduction reaches the same one
};

TEST(PlayCheck, FindsEveryKindOfDriftAtTheFrameItHappens) {
    const auto always = [](const GameState&) { return true; };
    const Spoiling cases[] = {
        {"a star pixel wiped", always,
         [](GameState& g, Machine& m) {
             int x = 0, y = 0;
             if (findBarePixel(g, m, x, y)) m.screen.setPixel(x, y, 0);
         },
         "pixel", true},
        {"an orb drawn once more", [](const GameState& g) { return g.orbX[1] != 0; },
         [](GameState& g, Machine& m) { m.screen.putSprite(g.orbX[1], g.orbY[1], m.sprites.orb); }, "pixel", true},
        {"a bolt left behind", [](const GameState& g) { return g.boltActive[1] == 1 && g.boltX[1] > 60; },
         [](GameState& g, Machine& m) { m.screen.putSprite(g.boltX[1] - 20, g.boltY[1], m.sprites.bolt); }, "pixel",
         true},
        {"a gauge a column short", always,
         [](GameState& g, Machine& m) { m.screen.line(g.fuel - 1, 184, g.fuel - 1, 188, 0); }, "pixel", true},
        {"a stray pixel in a digit of the score", always,
         [](GameState&, Machine& m) { m.screen.setPixel(100, 3, m.screen.pixel(100, 3) ^ 3); }, "pixel", true},
        {"a stray pixel in a cell a longer score left", [](const GameState& g) { return g.score < 10000; },
         [](GameState&, Machine& m) { m.screen.setPixel(139, 3, m.screen.pixel(139, 3) ^ 3); }, "text cell", true},
        {"a stray pixel past the longest score", always,
         [](GameState&, Machine& m) { m.screen.setPixel(150, 3, m.screen.pixel(150, 3) ^ 1); }, "pixel", true},
        {"a satellite moved but not redrawn", [](const GameState& g) { return g.satelliteX[1] > 100; },
         [](GameState& g, Machine&) { g.satelliteX[1] = static_cast<std::int16_t>(g.satelliteX[1] - 2); }, "pixel",
         false},
        {"a score changed but not printed", always, [](GameState& g, Machine&) { ++g.score; }, "pixel", false},
        {"the flame forgotten", [](const GameState& g) { return g.flameShown == 1; },
         [](GameState& g, Machine&) { g.flameShown = 0; }, "flameShown", false},
        {"a speed out of its range", always, [](GameState& g, Machine&) { g.speed = 14; }, "speed 14", false},
        {"an odd climb", always, [](GameState& g, Machine&) { g.climb = 3; }, "climb 3", false},
        {"fuel over full", always, [](GameState& g, Machine&) { g.fuel = 321; }, "fuel 321", false},
        {"a flag of 2", always, [](GameState& g, Machine&) { g.docked = 2; }, "docked 2", false},
        {"a third orb slot", always, [](GameState& g, Machine&) { g.orbCount = 3; }, "slot counts", false},
    };
    for (const Spoiling& c : cases) {
        SCOPED_TRACE(c.what);
        SpoilingPlayer player(3, 1500, c.applies, c.spoil);
        auto program = std::make_unique<Program>(player);
        player.play(*program);
        ASSERT_NE(player.spoiledAt, 0u) << "the run never met the case";
        EXPECT_EQ(player.faultFrame(), player.spoiledAt);
        EXPECT_NE(player.fault().find(c.reported), std::string::npos) << player.fault();
        if (!c.screenOnly) continue;

        // The failure's own script brings the runner to the same frame and the same state.
        const std::string path = writeReproduction(player, QUOREVAN_STRESS_OUT, "spoiled", c.what);
        const ReplayResult replayed = replay(readFile(path), player.faultFrame());
        EXPECT_EQ(replayed.state, replay::stateJson(program->game, player.frames(), program->machine.rng.state()));
        EXPECT_EQ(replayed.games, player.games());
    }
}

// Random play that stops at the end of one frame, as the runner's --frames does.
class StoppingPlayer : public RandomPlayer {
public:
    StoppingPlayer(std::uint64_t seed, std::uint64_t last) : RandomPlayer({seed, last + 1000}), last_(last) {}
    void frameEnds(const GameState& g) override {
        RandomPlayer::frameEnds(g);
        if (frames() == last_) stop();
    }
    void gameEnds(const GameState& g) override {
        RandomPlayer::gameEnds(g);
        if (frames() == last_) stop();
    }

private:
    std::uint64_t last_;
};

TEST(PlayCheck, KeysTheRandomPlayerTypedReplayToTheSameStateAndScreen) {
    struct Case {
        std::uint64_t seed, frames;
    };
    const Case cases[] = {{1, 700}, {2, 9000}, {5, 24000}, {8, 41000}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + ", frame " + std::to_string(c.frames));
        StoppingPlayer player(c.seed, c.frames);
        auto program = std::make_unique<Program>(player);
        player.play(*program);
        ASSERT_EQ(player.fault(), "");
        ASSERT_EQ(player.frames(), c.frames);
        const ReplayResult replayed = replay(player.keyLog().script("replay check"), c.frames);
        EXPECT_EQ(replayed.state, replay::stateJson(program->game, player.frames(), program->machine.rng.state()));
        EXPECT_TRUE(replayed.screen == program->machine.screen.pixels()) << "the screens differ";
        EXPECT_EQ(replayed.games, player.games());
    }
}

}  // namespace
}  // namespace quorevan::stress
