#include "hosts/desktop/DesktopHost.hpp"

#include <SDL.h>

#include <algorithm>
#include <optional>

#include "flight/GameState.hpp"
#include "flight/Machine.hpp"
#include "hosts/common/keys/PcCharacters.hpp"
#include "hosts/common/sound/SpeakerSignal.hpp"
#include "hosts/desktop/Audio.hpp"
#include "hosts/desktop/DesktopSettings.hpp"
#include "hosts/desktop/Gamepads.hpp"
#include "hosts/desktop/KeyMap.hpp"
#include "hosts/desktop/TestLog.hpp"
#include "hosts/desktop/Video.hpp"
#include "hosts/desktop/X11Errors.hpp"

namespace quorevan::desktop {

namespace {

// The keyboard's held keys in the typematic; gamepads have sources of their own.
constexpr int keyboardSource = 0;

int millisecondsUntil(std::int64_t nanoseconds) {
    const std::int64_t ms = (nanoseconds + 999'999) / 1'000'000;
    return static_cast<int>(std::clamp<std::int64_t>(ms, 1, DesktopHost::longestSleepMs));
}

host::HeldKey heldKey(SDL_Scancode code) { return {keyboardSource, static_cast<std::int64_t>(code)}; }

}  // namespace

DesktopHost::DesktopHost(Video& video, Audio* audio, int framesPerSecond, bool pauseOnFocusLoss, TestLog* log)
    : video_(video),
      audio_(audio),
      log_(log),
      pacer_(framesPerSecond),
      pictureNanoseconds_(1'000'000'000 / std::max(framesPerSecond, 1)),
      start_(steadyNanoseconds()),
      pauseOnFocusLoss_(pauseOnFocusLoss) {}

std::int64_t DesktopHost::runNanoseconds() const { return steadyNanoseconds() - suspendedNanoseconds_; }

std::int64_t DesktopHost::clockSamples() {
    // Never backwards, whatever a device that stalled and came back reports.
    lastClock_ = loggedClock();
    return lastClock_;
}

std::int64_t DesktopHost::loggedClock() {
    const std::int64_t now = runNanoseconds();
    const std::int64_t samples = audio_ != nullptr ? audio_->clockSamples(now) : host::samplesIn(now - start_);
    return std::max(lastClock_, samples);
}

std::int64_t DesktopHost::nowTicks32() { return host::ticks32AtSample(clockSamples()); }

void DesktopHost::present() {
    if (machine_ != nullptr) video_.present(machine_->screen);
}

void DesktopHost::waitUntilTicks32(std::int64_t ticks32) {
    handleEvents();
    present();
    const std::int64_t target = host::firstSampleReaching(ticks32);
    for (;;) {
        const std::int64_t remaining = target - clockSamples();
        if (remaining <= 0) return;
        sleepForEvents(millisecondsUntil(host::nanosecondsFor(remaining)));
    }
}

void DesktopHost::toneQueued(int frequencyHz, std::int64_t startTicks32, int durationTicks32) {
    std::optional<Audio::Queued> queued;
    if (audio_ != nullptr) queued = audio_->tone(frequencyHz, startTicks32, durationTicks32);
    if (log_ == nullptr) return;
    // A device that rested and woke again plays on from a later sample than where it stopped.
    if (queued && queued->wokeAt) log_->event("wake", *queued->wokeAt);
    log_->tone(frequencyHz, host::sampleAtTicks32(startTicks32), host::sampleAtTicks32(startTicks32 + durationTicks32),
               queued ? queued->device : loggedClock());
}

void DesktopHost::speakerStopped(std::int64_t atTicks32) {
    if (log_ != nullptr) log_->stop(host::sampleAtTicks32(atTicks32));
    if (audio_ != nullptr) audio_->stop(atTicks32);
}

void DesktopHost::awaitKey() {
    handleEvents();
    present();
    if (log_ != nullptr) log_->awaitKey(loggedClock());
    while (machine_ != nullptr && machine_->keyboard.waiting() == 0) sleepForEvents(longestSleepMs);
}

void DesktopHost::gameBegins(const GameState&) {
    padScreens_.gameBegins();
    handleEvents();
    pacer_.restart();
}

void DesktopHost::beforeKeyStep(const GameState&) { handleEvents(); }

void DesktopHost::frameEnds(const GameState& state) {
    ++frames_;
    if (log_ != nullptr) log_->frame(frames_, state.sectors, loggedClock());
    present();
    sleepUntil(pacer_.deadlineAfterFrame(runNanoseconds()));
}

void DesktopHost::gameEnds(const GameState&) {
    padScreens_.gameEnds();
    handleEvents();
    present();
}

void DesktopHost::moment(Moment moment) {
    // The sprite pictures are drawn at every start, before the title.
    if (moment == Moment::pictureDrawn) padScreens_.startUp();
    handleEvents();
    present();
    if (log_ != nullptr) log_->event(moment == Moment::farewellShown ? "farewell" : "picture", loggedClock());
    // Each picture of the image build stands for a frame's time; the farewell long enough to read.
    const std::int64_t hold = moment == Moment::farewellShown ? farewellNanoseconds : pictureNanoseconds_;
    sleepUntil(runNanoseconds() + hold);
}

void DesktopHost::sleepUntil(std::int64_t deadlineNanoseconds) {
    handleEvents();
    for (;;) {
        const std::int64_t remaining = deadlineNanoseconds - runNanoseconds();
        if (remaining <= 0) return;
        sleepForEvents(millisecondsUntil(remaining));
    }
}

void DesktopHost::sleepForEvents(int ms) {
    if (const auto repeat = typematic_.nextRepeatAt()) {
        ms = std::min(ms, millisecondsUntil(*repeat - runNanoseconds()));
    }
    if (audio_ != nullptr) {
        const auto rested = audio_->restIfSilent();
        if (rested && log_ != nullptr) log_->event("rest", *rested);
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, ms) != 0) handle(event);
    handleEvents();
    // A resize or an uncovered window while the game waits is drawn at once.
    present();
}

void DesktopHost::handleEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handle(event);
    // A window destroyed from outside is a window closed.
    if (windowGone()) quit_ = true;
    if (keeper_ != nullptr) keeper_->writeIfDue(steadyNanoseconds());
    if (quit_) throw RunEnded{};
    if (suspendedNow()) waitWhileSuspended();
    typeRepeats();
}

void DesktopHost::waitWhileSuspended() {
    const std::int64_t from = steadyNanoseconds();
    if (log_ != nullptr) log_->event("suspend", loggedClock());
    if (audio_ != nullptr) audio_->suspend();
    // A key held into the suspension does not go on repeating out of it.
    typematic_.releaseAll();
    video_.setSuspended(true);
    while (suspendedNow() && !quit_) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, longestSleepMs) != 0) handle(event);
        while (SDL_PollEvent(&event) != 0) handle(event);
        if (windowGone()) quit_ = true;
    }
    video_.setSuspended(false);
    const std::int64_t suspended = steadyNanoseconds() - from;
    suspendedNanoseconds_ += suspended;
    if (audio_ != nullptr) audio_->resume(suspended);
    if (log_ != nullptr) log_->event("resume", loggedClock());
    if (quit_) throw RunEnded{};
}

void DesktopHost::typeKey(KeyText key, bool repeat) {
    if (machine_ == nullptr) return;
    const bool kept = machine_->keyboard.type(key);
    if (log_ != nullptr) log_->key(key, repeat, kept, loggedClock(), runNanoseconds() / 1000);
}

// A pad's keys are typed and repeat as the keyboard's do, each pad a source of held keys.
void DesktopHost::handlePad(const SDL_Event& event) {
    if (gamepads_ == nullptr || machine_ == nullptr) return;
    const auto pad = gamepads_->handle(event, padScreens_.screenNow(machine_->screen));
    if (!pad) return;
    if (pad->gone) typematic_.releaseSource(pad->source);
    for (const host::PadKey& key : pad->keys) {
        const host::HeldKey held{pad->source, key.code};
        if (!key.down) {
            typematic_.release(held);
            continue;
        }
        if (suspendedNow()) continue;
        if (key.text) typeKey(*key.text, false);
        typematic_.press(held, key.text, runNanoseconds());
    }
}

void DesktopHost::typeRepeats() {
    const host::Repeats due = typematic_.takeRepeats(runNanoseconds());
    for (int i = 0; i < due.count; ++i) typeKey(due.text, true);
}

void DesktopHost::handleWindow(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED: hidden_ = true; break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            hidden_ = false;
            video_.invalidate();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            unfocused_ = true;
            typematic_.releaseAll();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: unfocused_ = false; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            video_.invalidate();
            // The player's own size, kept once the resize rests.
            if (keeper_ != nullptr)
                keeper_->windowResized(video_.windowSize(), video_.fullscreen(), steadyNanoseconds());
            break;
        case SDL_WINDOWEVENT_EXPOSED: video_.invalidate(); break;
        default: break;
    }
}

void DesktopHost::handle(const SDL_Event& event) {
    if (eventFilter_ && eventFilter_(event)) return;
    switch (event.type) {
        case SDL_QUIT: quit_ = true; break;
        case SDL_WINDOWEVENT: handleWindow(event.window); break;
        case SDL_KEYDOWN: {
            // The desktop's own repeat is ignored: held keys repeat at the PC's pace, below.
            desktopRepeat_ = event.key.repeat != 0;
            if (desktopRepeat_) break;
            const SDL_Keysym& keysym = event.key.keysym;
            awaitingText_ = SDL_SCANCODE_UNKNOWN;
            if (hostKeyFor(keysym) == HostKey::toggleFullscreen) {
                typematic_.press(heldKey(keysym.scancode), std::nullopt, runNanoseconds());
                video_.toggleFullscreen();
                if (keeper_ != nullptr) keeper_->fullscreenChanged(video_.fullscreen());
                break;
            }
            if (suspendedNow()) break;
            const auto key = keyTextForPress(keysym);
            if (key) {
                typeKey(*key, false);
            } else {
                // A printable key's text comes in the text event after this one.
                awaitingText_ = keysym.scancode;
            }
            typematic_.press(heldKey(keysym.scancode), key, runNanoseconds());
            break;
        }
        case SDL_KEYUP:
            desktopRepeat_ = false;
            typematic_.release(heldKey(event.key.keysym.scancode));
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION: handlePad(event); break;
        case SDL_TEXTINPUT:
            if (desktopRepeat_ || suspendedNow()) break;
            for (const KeyText& key : host::typedTexts(event.text.text)) {
                typeKey(key, false);
                if (awaitingText_ != SDL_SCANCODE_UNKNOWN) typematic_.giveText(heldKey(awaitingText_), key);
            }
            awaitingText_ = SDL_SCANCODE_UNKNOWN;
            break;
        default: break;
    }
}

}  // namespace quorevan::desktop
