#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "hosts/script/Script.hpp"
#include "hosts/script/ScriptFeed.hpp"
#include "platform/Host.hpp"
#include "platform/Screen.hpp"

namespace quorevan {
class Keyboard;
struct Program;
}  // namespace quorevan

namespace quorevan::replay {

enum class EndReason { script, frames, leave };

const char* reasonName(EndReason reason);

// Text for a log, handed over a block at a time.
using LogSink = std::function<void(std::string_view block)>;

// A log's text gathered in a store of fixed size, handed on whenever it fills.
class LogBlock {
public:
    static constexpr std::size_t blockBytes = 64 * 1024;

    explicit LogBlock(LogSink sink);
    bool active() const { return static_cast<bool>(sink_); }
    void append(std::string_view text);
    void flush();

private:
    LogSink sink_;
    std::vector<char> store_;
    std::size_t used_ = 0;
};

// Plays the game against a script: keys arrive by script order and frame number, the
// sound clock moves only when the game waits, and the screen is read when asked.
class ReplayHost final : public Host {
public:
    struct Options {
        std::uint64_t lastFrame = 0;  // 0: no limit
        LogSink soundLog;             // `FREQ DUR` a tone, `stop` a silencing
        LogSink tonesLog;             // the same with the sound clock: `START FREQ DUR`, `stop AT`
        // Nothing reads the screen (no snapshot is taken): the program draws nothing once its
        // images are built. What the game decides is the same.
        bool blind = false;
    };
    using FrameShot = std::function<void(std::uint64_t frame)>;

    // The lines are read as the run needs them; the source must outlive the host (and a
    // copy of the host reads on from the same source).
    ReplayHost(script::LineSource& source, Options options);
    // A script held whole: a copy of the host carries its own place in it.
    ReplayHost(script::Script script, Options options);

    // Starts over on another script, the logs and hooks kept: a batch of verifications plays
    // each file on the same host (and the program built again on it).
    void restart(script::LineSource& source);
    // The keyboard the script types into; keys at the top of the script are typed at once.
    void attach(Keyboard& keyboard);
    // Attaches to the program's keyboard and runs it until the script, the frame limit or
    // the player ends the run; the logs are complete when it returns.
    EndReason play(Program& program);
    void onFrameShot(FrameShot shot) { frameShot_ = std::move(shot); }
    void onFarewell(std::function<void()> farewell) { farewell_ = std::move(farewell); }
    // A game ended: its state as it ended, before the game-over screen.
    void onGameEnd(std::function<void(const GameState&)> ended) { gameEnd_ = std::move(ended); }

    std::int64_t nowTicks32() override { return now_; }
    std::int64_t* stillClock() override { return &now_; }
    bool hearsTones() const override { return soundLog_.active() || tonesLog_.active(); }
    // Only the tone log reads the clock, and a log hears the tones: with neither, the speaker
    // keeps no timeline.
    bool readsSoundClock() const override { return false; }
    void waitUntilTicks32(std::int64_t ticks32) override;
    void toneQueued(int frequencyHz, std::int64_t startTicks32, int durationTicks32) override;
    void speakerStopped(std::int64_t atTicks32) override;
    void awaitKey() override;
    void frameBegins(const GameState&) override {
        // `end 0`: no frame of play is the script's.
        if (frames_ >= stopFrame_) end(EndReason::frames);
        ++frames_;
    }
    void beforeKeyStep(const GameState&) override {
        if (feed_.keyStep(frames_)) findStop();
    }
    void frameEnds(const GameState&) override { frameOver(); }
    void gameEnds(const GameState&) override;
    void moment(Moment moment) override;
    void gameBegins(const GameState&) override { ++games_; }

    std::uint64_t frames() const { return frames_; }
    std::uint64_t games() const { return games_; }

private:
    void frameOver() {
        if (frameShot_) frameShot_(frames_);
        if (frames_ >= stopFrame_) end(EndReason::frames);
    }
    // The frame whose end ends the run, by the frame limit or the script's `end` line read so far.
    void findStop();
    [[noreturn]] void end(EndReason reason);

    script::ScriptFeed feed_;
    std::uint64_t lastFrame_;
    bool blind_;
    LogBlock soundLog_;
    LogBlock tonesLog_;
    std::uint64_t frames_ = 0;
    std::uint64_t stopFrame_ = 0;
    std::uint64_t games_ = 0;
    std::int64_t now_ = 0;
    EndReason ended_ = EndReason::leave;
    FrameShot frameShot_;
    std::function<void()> farewell_;
    std::function<void(const GameState&)> gameEnd_;
};

}  // namespace quorevan::replay
