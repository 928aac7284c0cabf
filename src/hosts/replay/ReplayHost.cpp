#include "hosts/replay/ReplayHost.hpp"

#include <algorithm>
#include <charconv>

#include "flow/Program.hpp"
#include "platform/Keyboard.hpp"

namespace quorevan::replay {

const char* reasonName(EndReason reason) {
    switch (reason) {
        case EndReason::script: return "script";
        case EndReason::frames: return "frames";
        case EndReason::leave: return "leave";
    }
    return "script";
}

ReplayHost::ReplayHost(Script script, Options options) : options_(options) {
    // The sooner of the command line's limit and the script's own end.
    if (script.endFrame != 0 && (options_.lastFrame == 0 || script.endFrame < options_.lastFrame)) {
        options_.lastFrame = script.endFrame;
    }
    feed_ = ScriptFeed(std::move(script));
}

void ReplayHost::attach(Keyboard& keyboard) {
    keyboard.reserve(feed_.totalKeys());
    feed_.attach(keyboard);
}

EndReason ReplayHost::play(Program& program) {
    attach(program.machine.keyboard);
    try {
        runProgram(program);
    } catch (const RunEnded& ended) {
        return ended.reason;
    }
    return EndReason::leave;
}

void ReplayHost::waitUntilTicks32(std::int64_t ticks32) { now_ = std::max(now_, ticks32); }

void ReplayHost::toneQueued(int frequencyHz, std::int64_t, int durationTicks32) {
    if (options_.soundLog == nullptr) return;
    char line[32];
    char* end = std::to_chars(line, line + 12, frequencyHz).ptr;
    *end++ = ' ';
    end = std::to_chars(end, line + 30, durationTicks32).ptr;
    *end++ = '\n';
    options_.soundLog->write(line, end - line);
}

void ReplayHost::speakerStopped(std::int64_t) {
    if (options_.soundLog != nullptr) *options_.soundLog << "stop\n";
}

void ReplayHost::awaitKey() {
    if (!feed_.keyAwaited()) throw RunEnded{EndReason::script};
}

void ReplayHost::frameBegins(const GameState&) { ++frames_; }

void ReplayHost::beforeKeyStep(const GameState&) { feed_.keyStep(frames_); }

void ReplayHost::frameOver() {
    if (frameShot_) frameShot_(frames_);
    if (options_.lastFrame != 0 && frames_ >= options_.lastFrame) throw RunEnded{EndReason::frames};
}

void ReplayHost::frameEnds(const GameState&) { frameOver(); }

void ReplayHost::gameEnds(const GameState&) { frameOver(); }

void ReplayHost::moment(Moment moment) {
    if (moment == Moment::farewellShown && farewell_) farewell_();
}

}  // namespace quorevan::replay
