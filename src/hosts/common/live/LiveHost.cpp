#include "hosts/common/live/LiveHost.hpp"

#include <algorithm>
#include <limits>

#include "flight/GameState.hpp"
#include "flight/Machine.hpp"
#include "hosts/common/sound/SoundClock.hpp"
#include "hosts/common/sound/SpeakerSignal.hpp"

namespace quorevan::host {

namespace {

constexpr std::int64_t noLimit = std::numeric_limits<std::int64_t>::max();
// How often a test's hold looks whether it is over.
constexpr std::int64_t holdStepNanoseconds = 10'000'000;

int millisecondsUntil(std::int64_t nanoseconds, int longest) {
    const std::int64_t ms = nanoseconds / 1'000'000 + (nanoseconds % 1'000'000 > 0 ? 1 : 0);
    return static_cast<int>(std::clamp<std::int64_t>(ms, 1, longest));
}

}  // namespace

LiveHost::LiveHost(LivePlatform& platform, LiveSound* sound, int framesPerSecond, bool pauseOnFocusLoss)
    : platform_(platform),
      silence_(platform.steadyNanoseconds()),
      sound_(sound != nullptr ? *sound : silence_),
      pacer_(framesPerSecond),
      waitLimit_(noLimit),
      pauseOnFocusLoss_(pauseOnFocusLoss) {}

void LiveHost::observe(LiveObserver* observer) {
    observer_ = observer != nullptr ? observer : &nobody_;
    sound_.observe(observer);
}

void LiveHost::removePort(PortLayer& layer) { std::erase(ports_, &layer); }

std::int64_t LiveHost::runNanoseconds() const {
    return (stoodSince_ ? *stoodSince_ : platform_.steadyNanoseconds()) - suspendedNanoseconds_;
}

std::int64_t LiveHost::clockSamples() {
    // Never backwards, whatever a device that stalled and came back reports.
    lastClock_ = observedClock();
    return lastClock_;
}

std::int64_t LiveHost::observedClock() { return std::max(lastClock_, sound_.clockSamples(runNanoseconds())); }

std::int64_t LiveHost::nowTicks32() { return ticks32AtSample(clockSamples()); }

const Screen* LiveHost::screen() const { return machine_ != nullptr ? &machine_->screen : nullptr; }

PadScreen LiveHost::padScreen() const {
    return machine_ != nullptr ? padScreens_.screenNow(machine_->screen) : PadScreen::question;
}

void LiveHost::followPad() {
    if (machine_ == nullptr) return;
    const PadScreen screen = padScreen();
    if (shownPad_ == screen) return;
    shownPad_ = screen;
    platform_.padScreenChanged(screen);
}

void LiveHost::present() {
    followPad();
    if (machine_ == nullptr) return;
    picture_.take(machine_->screen);
    for (PortLayer* port : ports_) port->overlay(picture_);
    platform_.present(picture_);
}

void LiveHost::waitUntilTicks32(std::int64_t ticks32) {
    handleEvents();
    present();
    // What the game queues when its wait ends starts at the time waited for (a tone after the
    // one it waited on): a sound rendered here must not have gone past it, however late a
    // sleep ended.
    const std::int64_t target = firstSampleReaching(ticks32);
    waitLimit_ = sampleAtTicks32(ticks32);
    struct Unlimit {
        std::int64_t& limit;
        ~Unlimit() { limit = noLimit; }
    } unlimit{waitLimit_};
    for (;;) {
        tendSound();
        const std::int64_t remaining = target - clockSamples();
        if (remaining <= 0) return;
        sleepFor(nanosecondsFor(remaining));
    }
}

void LiveHost::toneQueued(int frequencyHz, std::int64_t startTicks32, int durationTicks32) {
    const LiveSound::Queued queued = sound_.tone(frequencyHz, startTicks32, durationTicks32, runNanoseconds());
    // A device that rested and woke again plays on from a later sample than where it stopped.
    if (queued.wokeAt) observer_->event(LiveObserver::Event::wake, *queued.wokeAt);
    observer_->tone(frequencyHz, startTicks32, durationTicks32, queued.device);
}

void LiveHost::speakerStopped(std::int64_t atTicks32) {
    observer_->stopped(atTicks32);
    sound_.stop(atTicks32);
}

void LiveHost::awaitKey() {
    handleEvents();
    present();
    observer_->awaitingKey(observedClock());
    while (machine_ != nullptr && machine_->keyboard.waiting() == 0) sleepFor(noLimit);
}

void LiveHost::gameBegins(const GameState&) {
    padScreens_.gameBegins();
    handleEvents();
    pacer_.restart();
}

void LiveHost::beforeKeyStep(const GameState&) { handleEvents(); }

void LiveHost::frameEnds(const GameState& state) {
    ++frames_;
    observer_->frameShown(frames_, state.sectors, observedClock());
    present();
    if (observer_->holding()) {
        while (observer_->holding()) sleepFor(holdStepNanoseconds);
        pacer_.restart();
    }
    sleepUntil(pacer_.deadlineAfterFrame(runNanoseconds()));
}

void LiveHost::gameEnds(const GameState&) {
    padScreens_.gameEnds();
    handleEvents();
    present();
}

void LiveHost::moment(Moment moment) {
    // The sprite pictures are drawn at every start, before the title.
    if (moment == Moment::pictureDrawn) padScreens_.startUp();
    handleEvents();
    present();
    const bool farewell = moment == Moment::farewellShown;
    observer_->event(farewell ? LiveObserver::Event::farewell : LiveObserver::Event::picture, observedClock());
    // Each picture of the image build stands for a frame's time; the farewell long enough to read.
    sleepUntil(runNanoseconds() + (farewell ? farewellNanoseconds : pacer_.framePeriod()));
}

void LiveHost::sleepUntil(std::int64_t deadlineNanoseconds) {
    handleEvents();
    for (;;) {
        const std::int64_t remaining = deadlineNanoseconds - runNanoseconds();
        if (remaining <= 0) return;
        sleepFor(remaining);
    }
}

void LiveHost::sleepFor(std::int64_t nanoseconds) {
    int longest = platform_.longestSleepMs();
    if (const auto within = sound_.tendWithinMs()) longest = std::min(longest, *within);
    int ms = millisecondsUntil(nanoseconds, longest);
    if (const auto repeat = typematic_.nextRepeatAt()) {
        ms = std::min(ms, millisecondsUntil(*repeat - runNanoseconds(), longest));
    }
    for (const PortLayer* port : ports_) {
        if (const auto tick = port->nextTick()) ms = std::min(ms, millisecondsUntil(*tick - runNanoseconds(), longest));
    }
    tendSound();
    platform_.sleep(ms);
    handleEvents();
    // A resize or an uncovered window while the game waits is drawn at once.
    present();
}

void LiveHost::tendSound() {
    if (const auto rested = sound_.tend(runNanoseconds(), waitLimit_))
        observer_->event(LiveObserver::Event::rest, *rested);
}

bool LiveHost::quitting() const {
    return quit_ || std::any_of(ports_.begin(), ports_.end(), [](const PortLayer* p) { return p->quitRequested(); });
}

void LiveHost::throwIfQuitting() const {
    if (quitting()) throw RunEnded{};
}

bool LiveHost::awayNow() const { return hidden_ || (pauseOnFocusLoss_ && unfocused_); }

bool LiveHost::suspendedNow() const {
    return awayNow() || std::any_of(ports_.begin(), ports_.end(), [](const PortLayer* p) { return p->suspends(); });
}

bool LiveHost::keysForGame() const {
    return !suspendedNow() &&
           std::none_of(ports_.begin(), ports_.end(), [](const PortLayer* p) { return p->keepsKeys(); });
}

void LiveHost::handleEvents() {
    platform_.poll();
    for (PortLayer* port : ports_) port->tick(runNanoseconds());
    throwIfQuitting();
    if (suspendedNow()) waitWhileSuspended();
    typeRepeats();
    followPad();
}

void LiveHost::waitWhileSuspended() {
    stoodSince_ = platform_.steadyNanoseconds();
    // The device stops first, so the clock told is the one it stands at, not one a last
    // request of the device's moved on.
    sound_.suspend();
    observer_->event(LiveObserver::Event::suspend, observedClock());
    // A key held into the suspension does not go on repeating out of it.
    typematic_.releaseAll();
    // The platform hears of the run's standing still only while it is away (hidden, or without
    // the keyboard when that pauses): a menu or a pause is no suspension of the window's.
    bool away = awayNow();
    if (away) platform_.suspended(true);
    // A port's overlay (a menu over the picture) shows at once, and as it changes.
    present();
    while (suspendedNow() && !quitting()) {
        platform_.sleep(platform_.longestSleepMs());
        if (awayNow() != away) {
            away = !away;
            platform_.suspended(away);
        }
        present();
    }
    if (away) platform_.suspended(false);
    // Told while the run still stands: it goes on from the very clock it stood at, and the
    // moments between the two readings of the steady clock below count as run, not stood.
    observer_->event(LiveObserver::Event::resume, observedClock());
    const std::int64_t suspended = platform_.steadyNanoseconds() - *stoodSince_;
    suspendedNanoseconds_ += suspended;
    stoodSince_.reset();
    sound_.resume(suspended);
    throwIfQuitting();
}

void LiveHost::setHidden(bool hidden) { hidden_ = hidden; }

void LiveHost::setFocused(bool focused) {
    unfocused_ = !focused;
    if (focused) return;
    // Keys held as the window loses the keyboard are up.
    typematic_.releaseAll();
    for (const Held& held : held_) {
        for (PortLayer* port : ports_) port->keyReleased(held.press);
    }
    held_.clear();
}

void LiveHost::typeKey(KeyText key, bool repeat) {
    if (machine_ == nullptr) return;
    const bool kept = machine_->keyboard.type(key);
    observer_->key(key, repeat, kept, observedClock(), runNanoseconds());
}

void LiveHost::typeRepeats() {
    const Repeats due = typematic_.takeRepeats(runNanoseconds());
    for (int i = 0; i < due.count; ++i) typeKey(due.text, true);
}

std::optional<KeyText> LiveHost::gameKey(KeyText typed) {
    std::optional<KeyText> key = typed;
    for (PortLayer* port : ports_) {
        if (!key) break;
        key = port->gameKey(*key);
    }
    return key;
}

void LiveHost::keyDown(std::int64_t code, const KeyPress& press) {
    if (press.repeat) {
        // The platform's own repeat moves what stands the run still, and nothing else.
        textDropped_ = true;
        if (!suspendedNow()) return;
        for (PortLayer* port : ports_) {
            if (port->takeKey(press)) return;
        }
        return;
    }
    awaitingText_.reset();
    textDropped_ = true;
    std::erase_if(held_, [&](const Held& h) { return h.code == code; });
    held_.push_back({code, press});
    const HeldKey key{keyboardSource, code};
    for (PortLayer* port : ports_) {
        if (port->takeKey(press)) {
            // A key that types nothing still ends the repeat of the key before it, as on the PC.
            typematic_.press(key, std::nullopt, runNanoseconds());
            return;
        }
    }
    if (!keysForGame()) return;
    textDropped_ = false;
    if (press.text) {
        // The key the game reads, and the one that repeats, is the bound one.
        const std::optional<KeyText> given = gameKey(*press.text);
        if (given) typeKey(*given, false);
        typematic_.press(key, given, runNanoseconds());
        return;
    }
    // A printable key's text comes in a text event after this one.
    awaitingText_ = code;
    typematic_.press(key, std::nullopt, runNanoseconds());
}

void LiveHost::textTyped(std::span<const KeyText> texts) {
    const bool dropped = textDropped_;
    textDropped_ = false;
    if (!dropped && keysForGame()) {
        for (const KeyText& typed : texts) {
            const std::optional<KeyText> given = gameKey(typed);
            if (!given) continue;
            typeKey(*given, false);
            if (awaitingText_) typematic_.giveText({keyboardSource, *awaitingText_}, *given);
        }
    }
    awaitingText_.reset();
}

void LiveHost::keyUp(std::int64_t code) {
    typematic_.release({keyboardSource, code});
    const auto it = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.code == code; });
    if (it == held_.end()) return;
    const KeyPress press = std::move(it->press);
    held_.erase(it);
    for (PortLayer* port : ports_) port->keyReleased(press);
}

// A pad's keys are typed and repeat as the keyboard's do, each pad a source of held keys.
void LiveHost::padKeys(int source, const std::vector<PadKey>& keys) {
    for (const PadKey& key : keys) {
        const HeldKey held{source, key.code};
        if (!key.down) {
            typematic_.release(held);
            continue;
        }
        if (key.text &&
            std::any_of(ports_.begin(), ports_.end(), [&](PortLayer* p) { return p->takePadKey(*key.text); }))
            continue;
        if (!keysForGame()) continue;
        if (key.text) typeKey(*key.text, false);
        typematic_.press(held, key.text, runNanoseconds());
    }
}

void LiveHost::padGone(int source) { typematic_.releaseSource(source); }

}  // namespace quorevan::host
