#pragma once

#include <cstdint>
#include <string>

#include "KeyLog.hpp"
#include "PlayCheck.hpp"
#include "flow/Program.hpp"

namespace quorevan::stress {

enum class Wait : std::uint8_t { startScreens, pause, gameOver };
enum class Ending : std::uint8_t { fuel, quit, hit };

// A host that checks the screen and the state after every frame of a whole run, on a
// clock that moves only when the game waits. What to type, and when, is left to the
// host built on it; every key it types is logged so that the run can be replayed.
class CheckedHost : public Host {
public:
    explicit CheckedHost(bool logKeys = true) : logKeys_(logKeys) {}

    // Runs the program until the player leaves, the host stops it or a check fails.
    void play(Program& program);

    // The first check that failed, naming the frame; empty when all held.
    const std::string& fault() const { return fault_; }
    // The frame whose end the fault was found at, as the runner's --frames counts.
    std::uint64_t faultFrame() const { return faultFrame_; }
    std::uint64_t frames() const { return frames_; }
    std::uint64_t games() const { return games_; }
    // The player left through the farewell: the run came to its own end.
    bool left() const { return left_; }
    const KeyLog& keyLog() const { return log_; }
    // Pixels of the game now running that its own damage has taken out of the check.
    std::size_t uncheckedPixels() const { return field_.unknownPixels(); }

    std::int64_t nowTicks32() override { return now_; }
    void waitUntilTicks32(std::int64_t ticks32) override;
    void toneQueued(int frequencyHz, std::int64_t startTicks32, int durationTicks32) override;
    void speakerStopped(std::int64_t) override {}
    void awaitKey() override;
    void gameBegins(const GameState& g) override;
    void frameBegins(const GameState& g) override;
    void beforeKeyStep(const GameState& g) override;
    void frameEnds(const GameState& g) override;
    void gameEnds(const GameState& g) override;

protected:
    // Keys for the key step of the frame now running.
    virtual void keyStep(const GameState& g) = 0;
    // A read that waits found the keyboard empty: type at least one key, or stop.
    virtual void keyWanted(Wait wait) = 0;
    // The game waits for its sound; the player may type meanwhile.
    virtual void soundPlays() {}
    // Before the first frame of each game, with set-up done.
    virtual void gameSetUp(GameState&, Machine&) {}
    virtual void frameChecked(const GameState& /*before*/, const GameState& /*after*/, const FrameFacts&) {}
    virtual void gameEnded(const GameState&, Ending) {}

    void type(KeyText key);
    [[noreturn]] void stop();
    void fail(const std::string& message);
    Program& program() { return *program_; }

private:
    bool logKeys_;
    Program* program_ = nullptr;
    PlayField field_;
    KeyLog log_;
    std::string fault_;
    std::uint64_t faultFrame_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t games_ = 0;
    std::uint64_t waitsSinceFrame_ = 0;
    std::int64_t now_ = 0;
    int hitTones_ = 0;
    bool inFrame_ = false;
    bool setUpChecked_ = false;
    bool left_ = false;
};

}  // namespace quorevan::stress
