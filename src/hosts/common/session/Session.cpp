#include "hosts/common/session/Session.hpp"

#include <algorithm>
#include <cstdint>

#include "flow/Program.hpp"

namespace quorevan::host {

namespace {

// How long a hold sleeps between looks at the viewer's keys (about 0.1 s).
constexpr std::int64_t holdStepTicks32 = 58;
// Room for the keys a script usually has waiting at once (the runner's), so typing in a frame
// does not touch the heap; a script that types further ahead makes the keyboard grow.
constexpr std::uint64_t reservedScriptKeys = 4096;

}  // namespace

SessionHost::SessionHost(Host& live, int framesPerSecond) : live_(live), framesPerSecond_(framesPerSecond) {}

void SessionHost::watch(std::unique_ptr<script::ScriptSource> script) { script_ = std::move(script); }

void SessionHost::watch(script::Script script) { watch(std::make_unique<script::HeldScript>(std::move(script))); }

void SessionHost::begin(Program& program, std::uint64_t headlessUntilFrame) {
    const bool again = program_ != nullptr;
    program_ = &program;
    frames_ = 0;
    fast_ = false;
    held_ = false;
    windBackTo_.reset();
    Keyboard& keyboard = program.machine.keyboard;
    keyboard.observeReads(this);
    if (recorder_ != nullptr && again) recorder_->restart();
    games_ = 0;
    scriptKeysLeft_ = 0;

    watching_ = script_ != nullptr;
    playerRead_ = !watching_;
    playerTypeAhead_ = keyboard.typeAheadLimit();
    if (watching_) {
        feed_ = script::ScriptFeed(script_->fromStart());
        // The script's keys go in as the runner releases them, past the type-ahead limit.
        keyboard.limitTypeAhead(0);
        keyboard.reserve(static_cast<std::size_t>(std::min(script_->keyCount(), reservedScriptKeys)));
        feed_.attach(keyboard);
    }
    headlessUntil_ = watching_ ? headlessUntilFrame : 0;
    // Seeking a later game: no frame ends the headless play, that game's launch does.
    if (watching_ && headlessUntil_ == 0 && fromGame_ > 1) headlessUntil_ = UINT64_MAX;
    if (!watching_ || headlessUntilFrame > 0) fromGame_ = 0;
    headless_ = headlessUntil_ > 0;
    virtualNow_ = 0;
    gameAnchor_ = 0;
    liveAnchor_ = live_.nowTicks32();
    // What the program before this one left sounding ends with it.
    if (again) live_.speakerStopped(liveAnchor_);
    checkSpent();
}

std::int64_t SessionHost::nowTicks32() {
    if (headless_) return virtualNow_;
    return gameAnchor_ + (fast_ ? fastFactor : 1) * (live_.nowTicks32() - liveAnchor_);
}

std::int64_t SessionHost::liveTicksFor(std::int64_t gameTicks32) const {
    const std::int64_t rate = fast_ ? fastFactor : 1;
    const std::int64_t ahead = gameTicks32 - gameAnchor_;
    return liveAnchor_ + (ahead > 0 ? (ahead + rate - 1) / rate : ahead);
}

void SessionHost::anchorClock() {
    gameAnchor_ = nowTicks32();
    liveAnchor_ = live_.nowTicks32();
}

void SessionHost::waitUntilTicks32(std::int64_t ticks32) {
    if (headless_) {
        virtualNow_ = std::max(virtualNow_, ticks32);
        return;
    }
    // A change of pace meanwhile moves the live time the wait ends at: wait again if so.
    while (nowTicks32() < ticks32) {
        holdWhileHeld();
        live_.waitUntilTicks32(liveTicksFor(ticks32));
        afterLive();
    }
}

void SessionHost::toneQueued(int frequencyHz, std::int64_t startTicks32, int durationTicks32) {
    if (sounding()) live_.toneQueued(frequencyHz, liveTicksFor(startTicks32), durationTicks32);
}

void SessionHost::speakerStopped(std::int64_t atTicks32) {
    if (sounding()) live_.speakerStopped(liveTicksFor(atTicks32));
}

void SessionHost::awaitKey() {
    if (watching_) {
        if (!headless_) holdWhileHeld();
        if (feed_.keyAwaited()) {
            checkSpent();
            if (!headless_) {
                // Shows the wait's screen and hears the viewer, without waiting.
                live_.waitUntilTicks32(live_.nowTicks32());
                afterLive();
            }
            return;
        }
        takeOver();
        if (spent_) spent_();
    }
    if (headless_) goLive();
    showStatus(nullptr);
    if (recorder_ != nullptr) recorder_->awaitingKey();
    live_.awaitKey();
    afterLive();
}

void SessionHost::keyRead(const KeyText& key) {
    if (recorder_ != nullptr) recorder_->keyRead(key);
    if (watching_ || playerRead_) return;
    if (scriptKeysLeft_ > 0) {
        --scriptKeysLeft_;
    } else {
        playerRead_ = true;
    }
}

void SessionHost::gameBegins(const GameState& g) {
    ++games_;
    if (headless_ && fromGame_ > 1 && games_ >= fromGame_) {
        fromGame_ = 0;
        headlessUntil_ = 0;
        goLive();
    }
    if (headless_) return;
    live_.gameBegins(g);
    afterLive();
}

void SessionHost::frameBegins(const GameState& g) {
    ++frames_;
    if (recorder_ != nullptr) recorder_->frameBegins();
    if (!headless_) live_.frameBegins(g);
}

void SessionHost::beforeKeyStep(const GameState& g) {
    if (watching_) {
        feed_.keyStep(frames_);
        checkSpent();
    }
    if (recorder_ != nullptr) recorder_->keyStepBegins();
    if (headless_) return;
    live_.beforeKeyStep(g);
    afterLive();
}

void SessionHost::frameEnds(const GameState& g) {
    if (recorder_ != nullptr) recorder_->frameEnds();
    if (headless_) {
        if (frames_ < headlessUntil_) return;
        goLive();
    }
    showStatus(&g);
    holdWhileHeld();
    // Fast play shows and paces one frame in eight.
    if (fast_ && frames_ % fastFactor != 0) return;
    live_.frameEnds(g);
    afterLive();
}

void SessionHost::gameEnds(const GameState& g) {
    if (recorder_ != nullptr) recorder_->gameEnds();
    if (gameEnd_ && playerRead_ && program_ != nullptr) gameEnd_(g, program_->machine, games_);
    if (headless_) {
        if (frames_ < headlessUntil_) return;
        goLive();
    }
    showStatus(&g);
    live_.gameEnds(g);
    afterLive();
}

void SessionHost::moment(Moment moment) {
    if (headless_ || (fast_ && moment == Moment::pictureDrawn)) return;
    live_.moment(moment);
    afterLive();
}

void SessionHost::goLive() {
    const std::int64_t now = virtualNow_;
    headless_ = false;
    gameAnchor_ = now;
    liveAnchor_ = live_.nowTicks32();
    live_.speakerStopped(liveAnchor_);
}

// The viewer's keys come in while the live host runs; a wind-back leaves the program at once.
void SessionHost::afterLive() {
    if (windBackTo_) throw WindBack{*windBackTo_};
}

void SessionHost::holdWhileHeld() {
    if (!held_) return;
    const std::int64_t stoodAt = nowTicks32();
    while (held_ && !windBackTo_) {
        showStatus(nullptr);
        live_.waitUntilTicks32(live_.nowTicks32() + holdStepTicks32);
    }
    // The game's time stood still while the picture was held.
    gameAnchor_ = stoodAt;
    liveAnchor_ = live_.nowTicks32();
    afterLive();
}

void SessionHost::checkSpent() {
    if (!watching_ || feed_.pending()) return;
    takeOver();
    if (spent_) spent_();
}

void SessionHost::setFast(bool fast) {
    if (!watching_ || fast == fast_ || headless_) return;
    anchorClock();
    if (fast) live_.speakerStopped(liveAnchor_);
    fast_ = fast;
}

void SessionHost::toggleHold() {
    if (!watching_) return;
    held_ = !held_;
    if (held_ && !headless_) live_.speakerStopped(live_.nowTicks32());
}

void SessionHost::windBack() {
    if (!watching_ || headless_) return;
    const auto back = static_cast<std::uint64_t>(windBackSeconds) * static_cast<std::uint64_t>(framesPerSecond_);
    windBackTo_ = frames_ > back ? frames_ - back : 0;
}

void SessionHost::takeOver() {
    if (!watching_) return;
    setFast(false);
    watching_ = false;
    held_ = false;
    feed_.abandon();
    if (program_ != nullptr) {
        program_->machine.keyboard.limitTypeAhead(playerTypeAhead_);
        scriptKeysLeft_ = program_->machine.keyboard.waiting();
    }
    showStatus(nullptr);
}

void SessionHost::showStatus(const GameState* g) {
    if (!status_) return;
    if (g != nullptr) sector_ = g->sectors;
    std::string text;
    if (watching_) {
        text = "watching: frame " + std::to_string(frames_) + ", sector " + std::to_string(sector_);
        if (fast_) text += ", x8";
        if (held_) text += ", held";
    }
    if (text == shownStatus_) return;
    shownStatus_ = text;
    status_(text);
}

void playSession(SessionHost& session, std::unique_ptr<Program>& program,
                 const std::function<void(Program&, std::uint64_t)>& started) {
    std::uint64_t from = 0;
    for (;;) {
        program = std::make_unique<Program>(session, pcTypeAheadKeys);
        started(*program, from);
        session.begin(*program, from);
        try {
            runProgram(*program);
            return;
        } catch (const WindBack& back) {
            from = back.frame;
        } catch (const RunEnded&) {
            return;
        }
    }
}

}  // namespace quorevan::host
