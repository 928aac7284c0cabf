#pragma once

#include <cstdint>
#include <random>

#include "CheckedHost.hpp"

namespace quorevan::stress {

// What a run of random play went through, to show that it reached what it claims to check.
struct PlayStats {
    std::uint64_t games = 0;
    std::uint64_t endsByFuel = 0;
    std::uint64_t endsByQuit = 0;
    std::uint64_t endsByHit = 0;
    std::uint64_t hits = 0;
    std::uint64_t refuels = 0;
    std::uint64_t pauses = 0;
    std::uint64_t keysDuringSound = 0;
    std::uint64_t greyAnswers = 0;
    std::uint64_t cruiserFrames = 0;
    std::uint64_t boltFrames = 0;
    std::uint64_t satelliteFrames = 0;
    std::uint64_t baseFrames = 0;
    std::uint64_t shotsOnScreen = 0;
    int mostSectors = 0;
    std::size_t mostUnchecked = 0;  // pixels a game's own damage took out of the check
};

// A motion has three keys: its digit, its cursor key, and the cursor key's letter typed.
struct Motion {
    char digit;
    char scan;
};

// A player at the keyboard with no regard for the rules: every key the game reads, pauses,
// junk, long holds and bursts, typed at key steps, at waits and while the sound plays,
// over whole games with restarts, ending with "X" at the last game-over screen. Most of
// the time it flies well enough to reach the late game: full speed, firing at what lies
// ahead, dodging, and landing on supply bases.
class RandomPlayer : public CheckedHost {
public:
    struct Options {
        std::uint64_t seed = 1;
        std::uint64_t frames = 100000;  // then it quits and leaves
        bool logKeys = true;
    };

    explicit RandomPlayer(Options options);

    const PlayStats& stats() const { return stats_; }

protected:
    void keyStep(const GameState& g) override;
    void keyWanted(Wait wait) override;
    void soundPlays() override;
    void frameChecked(const GameState& before, const GameState& g, const FrameFacts& facts) override;
    void gameEnded(const GameState& g, Ending ending) override;
    void gameSetUp(GameState& g, Machine& m) override;
    // The frames asked for are played: it quits the game and leaves at its game-over screen.
    bool leaving() const { return leaving_; }

private:
    enum class Habit : std::uint8_t { pilot, hold, burst, junk, idle, pause };

    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    KeyText anyKey();
    KeyText junkKey();
    KeyText keyFor(Motion m);
    void pickHabit();
    bool pilotKey(const GameState& g, KeyText& key);

    Options options_;
    std::mt19937_64 random_;
    PlayStats stats_;
    Habit habit_ = Habit::pilot;
    int habitFrames_ = 0;
    KeyText held_;
    int targetSpeed_ = 12;
    int targetRow_ = 100;
    std::uint64_t gameFrames_ = 0;
    std::uint64_t quitAt_ = 0;  // 0: play the game out
    bool leaving_ = false;
};

}  // namespace quorevan::stress
