#include "CheckedHost.hpp"

#include <algorithm>

namespace quorevan::stress {

namespace {

// A hit sweeps the lost fuel off its gauge with eleven tones of one whole tick, a length
// no other sound of the game has.
constexpr int hitSweepTicks32 = 32;
constexpr int hitSweepTones = 11;

}  // namespace

void CheckedHost::play(Program& program) {
    program_ = &program;
    try {
        runProgram(program);
        left_ = true;
    } catch (const RunEnded&) {
    }
}

void CheckedHost::type(KeyText key) {
    program_->machine.keyboard.type(key);
    if (logKeys_) log_.add(key);
}

void CheckedHost::stop() { throw RunEnded{}; }

void CheckedHost::fail(const std::string& message) {
    fault_ = "frame " + std::to_string(frames_) + ": " + message;
    faultFrame_ = frames_;
    stop();
}

void CheckedHost::waitUntilTicks32(std::int64_t ticks32) {
    now_ = std::max(now_, ticks32);
    if (logKeys_) log_.beginLine(frames_ + 1);
    soundPlays();
}

void CheckedHost::toneQueued(int, std::int64_t, int durationTicks32) {
    if (durationTicks32 == hitSweepTicks32) ++hitTones_;
}

void CheckedHost::awaitKey() {
    if (++waitsSinceFrame_ > 100000) fail("the program keeps waiting for a key it never takes");
    if (logKeys_) log_.beginLine(frames_ + 1);
    const Wait wait = inFrame_ ? Wait::pause : !program_->game.rating.empty() ? Wait::gameOver : Wait::startScreens;
    keyWanted(wait);
}

void CheckedHost::gameBegins(const GameState&) {
    ++games_;
    field_.gameBegins(program_->machine);
    setUpChecked_ = false;
}

void CheckedHost::frameBegins(const GameState&) {
    ++frames_;
    inFrame_ = true;
    waitsSinceFrame_ = 0;
    hitTones_ = 0;
    if (!setUpChecked_) {
        setUpChecked_ = true;
        gameSetUp(program_->game, program_->machine);
        const std::string fault = field_.afterSetUp(program_->game, program_->machine);
        if (!fault.empty()) fail(fault);
    }
}

void CheckedHost::beforeKeyStep(const GameState& g) {
    if (logKeys_) log_.beginLine(frames_);
    keyStep(g);
}

void CheckedHost::frameEnds(const GameState& g) {
    inFrame_ = false;
    if (hitTones_ % hitSweepTones != 0) fail("a fuel sweep of " + std::to_string(hitTones_) + " tones");
    const FrameFacts facts{hitTones_ / hitSweepTones};
    const GameState before = field_.previous();
    const std::string fault = field_.afterFrame(g, program_->machine, facts);
    if (!fault.empty()) fail(fault);
    frameChecked(before, g, facts);
}

void CheckedHost::gameEnds(const GameState& g) {
    inFrame_ = false;
    Ending ending = Ending::fuel;
    if (hitTones_ > 0) {
        ending = Ending::hit;
        if (hitTones_ % hitSweepTones != 0 || g.fuel != 60) {
            fail("a hit ended the game with fuel " + std::to_string(g.fuel) + " left");
        }
    } else {
        ending = g.lastChar.is('*') ? Ending::quit : Ending::fuel;
        if (ending == Ending::fuel && g.fuel > 60) fail("the game ended with fuel " + std::to_string(g.fuel));
        const std::string fault = field_.afterQuit(g, program_->machine);
        if (!fault.empty()) fail("game end: " + fault);
    }
    gameEnded(g, ending);
}

}  // namespace quorevan::stress
