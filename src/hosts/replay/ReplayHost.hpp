#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "hosts/replay/Script.hpp"
#include "hosts/replay/ScriptFeed.hpp"
#include "platform/Host.hpp"
#include "platform/Screen.hpp"

namespace quorevan {
class Keyboard;
struct Program;
}  // namespace quorevan

namespace quorevan::replay {

enum class EndReason { script, frames, leave };

const char* reasonName(EndReason reason);

// Thrown by the host to end a run from inside the game.
struct RunEnded {
    EndReason reason;
};

// Plays the game against a script: keys arrive by script order and frame number, the
// sound clock moves only when the game waits, and the screen is read when asked.
class ReplayHost final : public Host {
public:
    struct Options {
        std::uint64_t lastFrame = 0;       // 0: no limit
        std::ostream* soundLog = nullptr;  // the tone log goes straight out, so frames never grow a buffer
    };
    using FrameShot = std::function<void(std::uint64_t frame)>;

    ReplayHost(Script script, Options options);

    // The keyboard the script types into; keys at the top of the script are typed at once.
    void attach(Keyboard& keyboard);
    // Attaches to the program's keyboard and runs it until the script, the frame limit or
    // the player ends the run.
    EndReason play(Program& program);
    void onFrameShot(FrameShot shot) { frameShot_ = std::move(shot); }
    void onFarewell(std::function<void()> farewell) { farewell_ = std::move(farewell); }

    std::int64_t nowTicks32() override { return now_; }
    void waitUntilTicks32(std::int64_t ticks32) override;
    void toneQueued(int frequencyHz, std::int64_t startTicks32, int durationTicks32) override;
    void speakerStopped(std::int64_t atTicks32) override;
    void awaitKey() override;
    void frameBegins(const GameState&) override;
    void beforeKeyStep(const GameState&) override;
    void frameEnds(const GameState&) override;
    void gameEnds(const GameState&) override;
    void moment(Moment moment) override;
    void gameBegins(const GameState&) override { ++games_; }

    std::uint64_t frames() const { return frames_; }
    std::uint64_t games() const { return games_; }
    bool linesPending() const { return feed_.pending(); }

private:
    void frameOver();

    ScriptFeed feed_;
    Options options_;
    std::uint64_t frames_ = 0;
    std::uint64_t games_ = 0;
    std::int64_t now_ = 0;
    FrameShot frameShot_;
    std::function<void()> farewell_;
};

}  // namespace quorevan::replay
