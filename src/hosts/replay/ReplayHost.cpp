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

ReplayHost::ReplayHost(Script script, Options options) : script_(std::move(script)), options_(options) {}

void ReplayHost::attach(Keyboard& keyboard) {
    keyboard_ = &keyboard;
    std::size_t total = 0;
    for (const ScriptLine& line : script_.lines) total += line.keys.size();
    keyboard.reserve(total);
    releaseReady();
}

EndReason ReplayHost::play(Program& program) {
    attach(program.machine.keyboard);
    try {
        runProgram(program);
    } catch (const RunEnded&) {
        return ended_;
    }
    return EndReason::leave;
}

void ReplayHost::end(EndReason reason) {
    ended_ = reason;
    throw RunEnded{};
}

void ReplayHost::release(const ScriptLine& line) {
    for (const KeyText& key : line.keys) keyboard_->type(key);
}

// Lines go strictly in order: plain lines at once, frame lines once their key step came.
void ReplayHost::releaseReady() {
    while (next_ < script_.lines.size()) {
        const ScriptLine& line = script_.lines[next_];
        if (line.atFrame != 0 && line.atFrame > keyStepFrame_) return;
        release(line);
        ++next_;
    }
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
    if (next_ >= script_.lines.size()) end(EndReason::script);
    // The player types the next line now, and whatever may follow it at once.
    release(script_.lines[next_]);
    ++next_;
    releaseReady();
}

void ReplayHost::frameBegins(const GameState&) { ++frames_; }

void ReplayHost::beforeKeyStep(const GameState&) {
    keyStepFrame_ = frames_;
    releaseReady();
}

void ReplayHost::frameOver() {
    if (frameShot_) frameShot_(frames_);
    if (options_.lastFrame != 0 && frames_ >= options_.lastFrame) end(EndReason::frames);
}

void ReplayHost::frameEnds(const GameState&) { frameOver(); }

void ReplayHost::gameEnds(const GameState&) { frameOver(); }

void ReplayHost::moment(Moment moment) {
    if (moment == Moment::farewellShown && farewell_) farewell_();
}

}  // namespace quorevan::replay
