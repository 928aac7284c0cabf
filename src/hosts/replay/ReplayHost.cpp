#include "hosts/replay/ReplayHost.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "flow/Program.hpp"
#include "platform/Keyboard.hpp"

namespace quorevan::replay {

namespace {

// Room for the keys a script usually has waiting at once, so typing in a frame never grows
// the keyboard's store; a script that types far ahead makes it grow before the frames.
constexpr std::size_t keyboardReserveKeys = 4096;

// Whole numbers and words into a line of a log, on the stack.
class LogLine {
public:
    LogLine& number(std::int64_t n) {
        separate();
        end_ = std::to_chars(end_, text_ + sizeof text_, n).ptr;
        return *this;
    }
    LogLine& word(std::string_view w) {
        separate();
        std::memcpy(end_, w.data(), w.size());
        end_ += w.size();
        return *this;
    }
    std::string_view finish() {
        *end_++ = '\n';
        return {text_, static_cast<std::size_t>(end_ - text_)};
    }

private:
    void separate() {
        if (end_ != text_) *end_++ = ' ';
    }
    char text_[80];
    char* end_ = text_;
};

}  // namespace

const char* reasonName(EndReason reason) {
    switch (reason) {
        case EndReason::script: return "script";
        case EndReason::frames: return "frames";
        case EndReason::leave: return "leave";
    }
    return "script";
}

LogBlock::LogBlock(LogSink sink) : sink_(std::move(sink)) {
    if (sink_) store_.resize(blockBytes);
}

void LogBlock::append(std::string_view text) {
    if (!sink_) return;
    if (used_ + text.size() > store_.size()) flush();
    std::memcpy(store_.data() + used_, text.data(), text.size());
    used_ += text.size();
}

void LogBlock::flush() {
    if (!sink_ || used_ == 0) return;
    sink_(std::string_view(store_.data(), used_));
    used_ = 0;
}

ReplayHost::ReplayHost(script::LineSource& source, Options options)
    : feed_(source),
      lastFrame_(options.lastFrame),
      blind_(options.blind),
      soundLog_(std::move(options.soundLog)),
      tonesLog_(std::move(options.tonesLog)) {
    // Read as it comes (standard input, a pipe): what it types ahead is bounded, since the
    // stream may never end.
    feed_.boundTypeAhead();
    findStop();
}

ReplayHost::ReplayHost(script::Script script, Options options)
    : feed_(std::move(script)),
      lastFrame_(options.lastFrame),
      blind_(options.blind),
      soundLog_(std::move(options.soundLog)),
      tonesLog_(std::move(options.tonesLog)) {
    findStop();
}

void ReplayHost::restart(script::LineSource& source) {
    feed_ = script::ScriptFeed(source);
    frames_ = 0;
    games_ = 0;
    now_ = 0;
    ended_ = EndReason::leave;
    findStop();
}

void ReplayHost::attach(Keyboard& keyboard) {
    keyboard.reserve(keyboardReserveKeys);
    feed_.attach(keyboard);
    findStop();
}

void ReplayHost::findStop() {
    // A recording of a session that stopped in play ends where the window stopped.
    const std::optional<std::uint64_t> scriptEnd = feed_.endFrame();
    stopFrame_ = std::numeric_limits<std::uint64_t>::max();
    if (lastFrame_ != 0) stopFrame_ = lastFrame_;
    if (scriptEnd) stopFrame_ = std::min(stopFrame_, *scriptEnd);
}

EndReason ReplayHost::play(Program& program) {
    EndReason reason = EndReason::leave;
    try {
        attach(program.machine.keyboard);
        program.machine.screen.setBlind(blind_);
        runProgram(program);
    } catch (const RunEnded&) {
        reason = ended_;
    }
    soundLog_.flush();
    tonesLog_.flush();
    return reason;
}

void ReplayHost::end(EndReason reason) {
    ended_ = reason;
    throw RunEnded{};
}

void ReplayHost::waitUntilTicks32(std::int64_t ticks32) { now_ = std::max(now_, ticks32); }

void ReplayHost::toneQueued(int frequencyHz, std::int64_t startTicks32, int durationTicks32) {
    if (soundLog_.active()) soundLog_.append(LogLine().number(frequencyHz).number(durationTicks32).finish());
    if (tonesLog_.active()) {
        tonesLog_.append(LogLine().number(startTicks32).number(frequencyHz).number(durationTicks32).finish());
    }
}

void ReplayHost::speakerStopped(std::int64_t atTicks32) {
    if (soundLog_.active()) soundLog_.append("stop\n");
    if (tonesLog_.active()) tonesLog_.append(LogLine().word("stop").number(atTicks32).finish());
}

void ReplayHost::awaitKey() {
    if (!feed_.keyAwaited()) end(EndReason::script);
    findStop();
}

void ReplayHost::gameEnds(const GameState& g) {
    if (gameEnd_) gameEnd_(g);
    frameOver();
}

void ReplayHost::moment(Moment moment) {
    if (moment == Moment::farewellShown && farewell_) farewell_();
}

}  // namespace quorevan::replay
