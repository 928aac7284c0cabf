// A player's mishaps: keys typed while the game is busy with its sound, keys that end a
// pause, keys typed ahead of the game-over screen, and a hit on the last of the fuel.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "flow/Program.hpp"
#include "hosts/replay/ReplayHost.hpp"
#include "hosts/script/Script.hpp"
#include "objects/Objects.hpp"
#include "support/SpriteMoves.hpp"

namespace quorevan {
namespace {

std::vector<KeyText> keysOf(std::string_view names) {
    std::vector<KeyText> keys;
    for (std::size_t at = 0; at < names.size();) {
        const std::size_t end = std::min(names.find(' ', at), names.size());
        keys.push_back(script::keyNamed(names.substr(at, end - at)));
        at = end + 1;
    }
    return keys;
}

// The sounds during which the game reads no key.
enum class Busy { titleTones, launchSweep, explosion, gameOverTone };

bool sounds(Busy busy, int hz, int ticks32, bool inFrame) {
    switch (busy) {
        case Busy::titleTones: return ticks32 == 16;  // half a tick each
        case Busy::launchSweep: return !inFrame && ticks32 == 3 && hz >= 100 && hz <= 2000 && hz % 10 == 0;
        case Busy::explosion: return inFrame && ticks32 == 3 && hz >= 40 && hz <= 240;
        case Busy::gameOverTone: return hz == 100 && ticks32 == 320;
    }
    return false;
}

// A player who types at chosen moments: keys typed ahead before the program starts, keys
// before the key step of a frame, and keys while a given sound plays. A wait that finds
// the keyboard empty ends the run, as does the end of the last frame asked for.
class MishapHost : public Host {
public:
    explicit MishapHost(std::string_view typedAhead = "") : ahead_(keysOf(typedAhead)) {}

    void typeAt(std::uint64_t frame, std::string_view keys) { atFrame_[frame] = keysOf(keys); }
    void typeWhile(Busy busy, std::string_view keys, int afterTones = 0) {
        busy_ = busy;
        busyKeys_ = keysOf(keys);
        busySkip_ = afterTones;
    }
    void stopAfter(std::uint64_t frame) { lastFrame_ = frame; }

    // Plays a whole run; true when the player left through the farewell.
    bool play(Program& program) {
        program_ = &program;
        for (const KeyText& key : ahead_) program.machine.keyboard.type(key);
        try {
            runProgram(program);
            return true;
        } catch (const RunEnded&) {
            return false;
        }
    }

    std::int64_t nowTicks32() override { return now_; }
    void waitUntilTicks32(std::int64_t t) override { now_ = std::max(now_, t); }
    void toneQueued(int hz, std::int64_t, int ticks32) override {
        if (atGameOverScreen() && hz == 800 && ticks32 == 128) ++beepsAtGameOver;
        if (busyKeys_.empty() || !sounds(busy_, hz, ticks32, inFrame_) || busySkip_-- > 0) return;
        for (const KeyText& key : busyKeys_) program_->machine.keyboard.type(key);
        busyKeys_.clear();
        typedWhileBusy = true;
    }
    void speakerStopped(std::int64_t) override {}
    void awaitKey() override {
        ++waits;
        if (atGameOverScreen()) ++waitsAtGameOver;
        throw RunEnded{};
    }
    void gameBegins(const GameState&) override { ++games; }
    void frameBegins(const GameState& g) override {
        ++frames;
        inFrame_ = true;
        if (onFrameBegins) onFrameBegins(program_->game, program_->machine, g);
    }
    void beforeKeyStep(const GameState&) override {
        const auto keys = atFrame_.find(frames);
        if (keys == atFrame_.end()) return;
        for (const KeyText& key : keys->second) program_->machine.keyboard.type(key);
    }
    void frameEnds(const GameState& g) override {
        inFrame_ = false;
        if (onFrameEnds) onFrameEnds(g);
        if (frames == lastFrame_) throw RunEnded{};
    }
    void gameEnds(const GameState&) override {
        inFrame_ = false;
        ++gameEndings;
    }

    std::function<void(GameState&, Machine&, const GameState&)> onFrameBegins;
    std::function<void(const GameState&)> onFrameEnds;
    std::uint64_t frames = 0;
    int games = 0;
    int gameEndings = 0;
    int waits = 0;
    int waitsAtGameOver = 0;
    int beepsAtGameOver = 0;
    bool typedWhileBusy = false;

private:
    // The game-over screen chose a rating; a restart clears it.
    bool atGameOverScreen() const { return program_ != nullptr && !program_->game.rating.empty(); }

    Program* program_ = nullptr;
    std::vector<KeyText> ahead_;
    std::map<std::uint64_t, std::vector<KeyText>> atFrame_;
    Busy busy_ = Busy::titleTones;
    std::vector<KeyText> busyKeys_;
    int busySkip_ = 0;
    std::uint64_t lastFrame_ = 0;
    std::int64_t now_ = 0;
    bool inFrame_ = false;
};

TEST(Mishaps, KeysTypedDuringTheTitleTonesAreReadLaterInOrder) {
    struct Case {
        const char* typed;
        DisplayMode mode;
        KeyText startKey;
        int speedAfterTwoFrames;
    };
    const Case cases[] = {
        // "5" beeps at the question, "n" answers it, "Z" starts the game.
        {"5 n Z", DisplayMode::grey, KeyText::character('Z'), 0},
        // The question takes "y", the page the space bar, and play the two "6".
        {"y space 6 6", DisplayMode::colour, KeyText::character(' '), 4},
        {"up Y right 6", DisplayMode::colour, KeyText::extended('M'), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        MishapHost host;
        host.typeWhile(Busy::titleTones, c.typed, 50);
        host.stopAfter(2);
        KeyText startKey;
        host.onFrameBegins = [&](GameState& g, Machine&, const GameState&) {
            if (host.frames == 1) startKey = g.key;
        };
        auto program = std::make_unique<Program>(host);
        host.play(*program);
        EXPECT_TRUE(host.typedWhileBusy);
        EXPECT_EQ(host.waits, 0) << "every answer was already waiting";
        EXPECT_EQ(host.frames, 2u);
        EXPECT_EQ(program->machine.screen.mode(), c.mode);
        EXPECT_EQ(startKey, c.startKey);
        EXPECT_EQ(program->game.speed, c.speedAfterTwoFrames);
    }
}

TEST(Mishaps, KeysTypedDuringTheLaunchSweepWaitForPlayInOrder) {
    MishapHost host("y space");
    host.typeWhile(Busy::launchSweep, "6 8 right down 4", 100);
    host.stopAfter(6);
    std::vector<std::pair<int, int>> motion;
    host.onFrameEnds = [&](const GameState& g) { motion.emplace_back(g.speed, g.climb); };
    auto program = std::make_unique<Program>(host);
    host.play(*program);
    EXPECT_TRUE(host.typedWhileBusy);
    const std::vector<std::pair<int, int>> expected = {{2, 0}, {2, -2}, {4, -2}, {4, 0}, {2, 0}, {2, 0}};
    EXPECT_EQ(motion, expected);
}

TEST(Mishaps, KeysTypedDuringAnExplosionAreReadByTheFramesAfterIt) {
    MishapHost host("y space");
    host.typeAt(1, "2 2 2 2 2 2");  // down to climb 12, into the ground
    host.typeWhile(Busy::explosion, "8 6 a 6 4");
    host.stopAfter(30);
    std::uint64_t crashFrame = 0;
    std::vector<std::pair<int, int>> after;
    host.onFrameEnds = [&](const GameState& g) {
        if (host.typedWhileBusy && crashFrame == 0) {
            crashFrame = host.frames;
            EXPECT_EQ(g.shipY, 170);
            EXPECT_EQ(g.speed, 0);
            EXPECT_EQ(g.climb, 0);
            EXPECT_TRUE(g.lastChar.empty());
        } else if (crashFrame != 0 && after.size() < 3) {
            after.emplace_back(g.speed, g.climb);
        }
    };
    auto program = std::make_unique<Program>(host);
    host.play(*program);
    ASSERT_NE(crashFrame, 0u) << "the ship never crashed";
    // "8" climbs, "6" speeds up, "a" pauses and swallows the second "6", "4" slows down.
    const std::vector<std::pair<int, int>> expected = {{0, -2}, {2, -2}, {0, -2}};
    EXPECT_EQ(after, expected);
    EXPECT_EQ(host.waits, 0) << "the pause was ended by a key already waiting";
}

// Scripts through the runner's host: an `at` line that is still pending when a wait finds
// the keyboard empty is typed at that wait.
struct Scripted {
    replay::EndReason reason;
    std::uint64_t frames;
    std::uint64_t games;
    GameState game;
};

Scripted runScript(const std::string& text, std::uint64_t frames) {
    auto parsed = script::parseScript(text);
    replay::ReplayHost host(std::get<script::Script>(parsed), {frames, nullptr, nullptr});
    auto program = std::make_unique<Program>(host);
    const replay::EndReason reason = host.play(*program);
    return {reason, host.frames(), host.games(), program->game};
}

TEST(Mishaps, AKeyThatEndsAPauseIsLostEvenIfItIsAStar) {
    struct Case {
        const char* script;
        int speed;
    };
    const Case cases[] = {
        {"at 3 a *", 0},          // typed ahead
        {"at 3 A *", 0},          //
        {"at 3 a\nat 4 *", 0},    // typed at the pause's wait
        {"at 3 a a", 0},          // a second "a" ends the pause and starts none
        {"at 3 a 6", 0},          // a motion key is lost the same way
        {"at 3 a right", 0},      //
        {"at 3 a * 6", 2},        // the key after the lost one is read in the same frame
        {"at 3 a\nat 4 * 6", 2},  //
        {"at 3 a\nat 4 A", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Scripted run = runScript(std::string("keys y space\n") + c.script + "\n", 6);
        EXPECT_EQ(run.reason, replay::EndReason::frames) << "the game must not end";
        EXPECT_EQ(run.frames, 6u);
        EXPECT_EQ(run.games, 1u);
        EXPECT_EQ(run.game.speed, c.speed);
        EXPECT_EQ(run.game.fuel, 320 - c.speed / 2);
    }
}

TEST(Mishaps, ReturnOrXTypedAheadOfTheGameOverScreenEndsItAtOnce) {
    struct Case {
        const char* key;
        bool playsAgain;
    };
    const Case keys[] = {{"return", true}, {"X", false}, {"x", false}};
    const Busy moments[] = {Busy::explosion, Busy::gameOverTone};
    for (const Case& c : keys) {
        // With the "*" that ends the game, in the same key step.
        {
            SCOPED_TRACE(std::string(c.key) + " typed with the star");
            MishapHost host("y space");
            host.typeAt(3, std::string("* ") + c.key);
            auto program = std::make_unique<Program>(host);
            const bool left = host.play(*program);
            EXPECT_EQ(host.gameEndings, 1);
            EXPECT_EQ(host.waitsAtGameOver, 0);
            EXPECT_EQ(host.beepsAtGameOver, 0);
            EXPECT_EQ(left, !c.playsAgain);
            EXPECT_EQ(host.waits, c.playsAgain ? 1 : 0) << "only the new title waits for an answer";
            EXPECT_EQ(program->game.rating.empty(), c.playsAgain) << "a restart clears the rating";
        }
        // During the explosion of the hit that ends the game, or during the game-over tone.
        for (const Busy moment : moments) {
            SCOPED_TRACE(std::string(c.key) +
                         (moment == Busy::explosion ? " during the last explosion" : " during the game-over tone"));
            MishapHost host("y space");
            host.onFrameBegins = [](GameState& g, Machine&, const GameState&) {
                if (g.fuel == 320) g.fuel = 70;  // one hit from the end
            };
            host.typeAt(1, "2 2 2 2 2 2");
            host.typeWhile(moment, c.key);
            auto program = std::make_unique<Program>(host);
            const bool left = host.play(*program);
            EXPECT_TRUE(host.typedWhileBusy);
            EXPECT_EQ(host.gameEndings, 1);
            EXPECT_EQ(host.waitsAtGameOver, 0);
            EXPECT_EQ(host.beepsAtGameOver, 0);
            EXPECT_EQ(left, !c.playsAgain);
            EXPECT_EQ(host.waits, c.playsAgain ? 1 : 0);
            EXPECT_EQ(program->game.rating.empty(), c.playsAgain);
        }
    }
}

// A prepared frame: the first game after a launch, set up, with objects put where a case
// needs them and the screen kept in step.
class LastFuel : public ::testing::Test {
public:
    void SetUp() override {
        program = std::make_unique<Program>(host);
        startUp(*program);
        for (const KeyText& key : keysOf("y space")) m().keyboard.type(key);
        showTitleScreen(g(), m());
        showInstructions(g(), m());
        setUpGame(g(), m());
        g().fuel = 70;
        move(m().sprites.orb, g().orbX[1], g().orbY[1], 200, 30);
    }

    GameState& g() { return program->game; }
    Machine& m() { return program->machine; }

    void move(const Sprite& s, std::int16_t& x, std::int16_t& y, int newX, int newY) {
        testing::moveSprite(m().screen, s, x, y, newX, newY);
    }

    MishapHost host;
    std::unique_ptr<Program> program;
};

TEST_F(LastFuel, AHitEndsTheGameInTheMiddleOfTheObjectPhasesWithNothingMoreRun) {
    enum Phase { ground, orbs, cruisers, satellites };
    struct Case {
        const char* hitBy;
        Phase phase;  // the hitter is in slot 1 of its phase
        std::function<void(LastFuel&)> prepare;
        // The ship's shake, the slots' rolls and moves up to the hit; the explosion then makes 288.
        int drawsBeforeTheHit;
    };
    const auto withLaterObjects = [](LastFuel& t) {
        GameState& g = t.g();
        const Sprites& s = t.m().sprites;
        g.orbCount = 2;
        t.move(s.orb, g.orbX[2], g.orbY[2], 251, 120);
        g.cruiserCount = 2;
        t.move(s.cruiser, g.cruiserX[2], g.cruiserY[2], 240, 60);
        g.satelliteCount = 2;
        t.move(s.satellite, g.satelliteX[1], g.satelliteY[1], 270, 140);
        t.move(s.satellite, g.satelliteX[2], g.satelliteY[2], 180, 20);
        t.move(s.base, g.baseX, g.baseY, 150, g.baseY);
        g.speed = 4;
    };
    const Case cases[] = {
        {"the ground", ground,
         [&](LastFuel& t) {
             withLaterObjects(t);
             t.move(t.m().sprites.ship, t.g().shipX, t.g().shipY, 40, 166);
             t.g().climb = 12;
         },
         1},
        {"orb slot 1", orbs,
         [&](LastFuel& t) {
             withLaterObjects(t);
             t.move(t.m().sprites.orb, t.g().orbX[1], t.g().orbY[1], 50, 100);
         },
         2},
        {"a cruiser ramming from slot 1", cruisers,
         [&](LastFuel& t) {
             withLaterObjects(t);
             t.move(t.m().sprites.cruiser, t.g().cruiserX[1], t.g().cruiserY[1], 60, 100);
         },
         1 + 2 + 3},
        {"the bolt of slot 1", cruisers,
         [&](LastFuel& t) {
             withLaterObjects(t);
             t.move(t.m().sprites.cruiser, t.g().cruiserX[1], t.g().cruiserY[1], 230, 20);
             t.g().boltActive[1] = 1;
             t.g().boltStep[1] = 11;
             t.move(t.m().sprites.bolt, t.g().boltX[1], t.g().boltY[1], 50, 103);
         },
         1 + 2 + 3},
        {"satellite slot 1", satellites,
         [&](LastFuel& t) {
             withLaterObjects(t);
             t.move(t.m().sprites.satellite, t.g().satelliteX[1], t.g().satelliteY[1], 50, 98);
         },
         1 + 2 + 1 + 3 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hitBy);
        SetUp();
        c.prepare(*this);
        const GameState before = g();
        Rng predicted = m().rng;
        for (int n = 0; n < c.drawsBeforeTheHit + 288; ++n) predicted.rnd();
        ASSERT_EQ(runFrame(g(), m()), GameFlow::ends);
        EXPECT_EQ(g().fuel, 60);
        EXPECT_EQ(m().rng.state(), predicted.state()) << "no draw after the explosion's";
        // Whatever comes after the hitter in the frame stands as it stood.
        if (c.phase < orbs) {
            EXPECT_EQ(g().orbX[1], before.orbX[1]);
            EXPECT_EQ(g().markerX[1], before.markerX[1]);
        }
        if (c.phase <= orbs) {
            EXPECT_EQ(g().orbX[2], before.orbX[2]);
            EXPECT_EQ(g().baseX, before.baseX);
        }
        if (c.phase <= cruisers) {
            EXPECT_EQ(g().cruiserX[2], before.cruiserX[2]);
            EXPECT_EQ(g().cruiserY[2], before.cruiserY[2]);
            EXPECT_EQ(g().boltActive[2], 0) << "slot 2 never fired";
        }
        if (c.phase < satellites) {
            EXPECT_EQ(g().satelliteX[1], before.satelliteX[1]);
            EXPECT_EQ(g().satelliteY[1], before.satelliteY[1]);
        }
        EXPECT_EQ(g().satelliteX[2], before.satelliteX[2]);
        EXPECT_EQ(g().satelliteY[2], before.satelliteY[2]);
    }
}

}  // namespace
}  // namespace quorevan
