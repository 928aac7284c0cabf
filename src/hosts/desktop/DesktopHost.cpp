#include "hosts/desktop/DesktopHost.hpp"

#include <SDL.h>

#include <algorithm>

#include "flight/Machine.hpp"
#include "hosts/common/PcCharacters.hpp"
#include "hosts/common/SpeakerSignal.hpp"
#include "hosts/desktop/Audio.hpp"
#include "hosts/desktop/DesktopSettings.hpp"
#include "hosts/desktop/KeyMap.hpp"
#include "hosts/desktop/Video.hpp"

namespace quorevan::desktop {

namespace {

int millisecondsUntil(std::int64_t nanoseconds) {
    const std::int64_t ms = (nanoseconds + 999'999) / 1'000'000;
    return static_cast<int>(std::clamp<std::int64_t>(ms, 1, DesktopHost::longestSleepMs));
}

}  // namespace

DesktopHost::DesktopHost(Video& video, Audio* audio, int framesPerSecond)
    : video_(video),
      audio_(audio),
      pacer_(framesPerSecond),
      pictureNanoseconds_(1'000'000'000 / std::max(framesPerSecond, 1)),
      start_(steadyNanoseconds()) {}

std::int64_t DesktopHost::clockSamples() {
    const std::int64_t now = steadyNanoseconds();
    const std::int64_t samples = audio_ != nullptr ? audio_->clockSamples(now) : host::samplesIn(now - start_);
    // Never backwards, whatever a device that stalled and came back reports.
    lastClock_ = std::max(lastClock_, samples);
    return lastClock_;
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
    if (audio_ != nullptr) audio_->tone(frequencyHz, startTicks32, durationTicks32);
}

void DesktopHost::speakerStopped(std::int64_t atTicks32) {
    if (audio_ != nullptr) audio_->stop(atTicks32);
}

void DesktopHost::awaitKey() {
    handleEvents();
    present();
    while (machine_ != nullptr && machine_->keyboard.waiting() == 0) sleepForEvents(longestSleepMs);
}

void DesktopHost::gameBegins(const GameState&) {
    handleEvents();
    pacer_.restart();
}

void DesktopHost::beforeKeyStep(const GameState&) { handleEvents(); }

void DesktopHost::frameEnds(const GameState&) {
    present();
    sleepUntil(pacer_.deadlineAfterFrame(steadyNanoseconds()));
}

void DesktopHost::gameEnds(const GameState&) {
    handleEvents();
    present();
}

void DesktopHost::moment(Moment moment) {
    handleEvents();
    present();
    // Each picture of the image build stands for a frame's time; the farewell long enough to read.
    const std::int64_t hold = moment == Moment::farewellShown ? farewellNanoseconds : pictureNanoseconds_;
    sleepUntil(steadyNanoseconds() + hold);
}

void DesktopHost::sleepUntil(std::int64_t deadlineNanoseconds) {
    handleEvents();
    for (;;) {
        const std::int64_t remaining = deadlineNanoseconds - steadyNanoseconds();
        if (remaining <= 0) return;
        sleepForEvents(millisecondsUntil(remaining));
    }
}

void DesktopHost::sleepForEvents(int ms) {
    if (audio_ != nullptr) audio_->restIfSilent(steadyNanoseconds());
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, ms) != 0) handle(event);
    handleEvents();
    // A resize or an uncovered window while the game waits is drawn at once.
    present();
}

void DesktopHost::handleEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handle(event);
    if (keeper_ != nullptr) keeper_->writeIfDue(steadyNanoseconds());
    if (quit_) throw WindowClosed{};
}

void DesktopHost::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: quit_ = true; break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_RESTORED) {
                video_.invalidate();
            }
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && keeper_ != nullptr) {
                keeper_->windowResized(video_.windowSize(), video_.fullscreen(), steadyNanoseconds());
            }
            break;
        case SDL_KEYDOWN:
            if (hostKeyFor(event.key.keysym) == HostKey::toggleFullscreen) {
                if (event.key.repeat == 0) {
                    video_.toggleFullscreen();
                    if (keeper_ != nullptr) keeper_->fullscreenChanged(video_.fullscreen());
                }
                break;
            }
            if (machine_ == nullptr) break;
            if (const auto key = keyTextForPress(event.key.keysym)) machine_->keyboard.type(*key);
            break;
        case SDL_TEXTINPUT:
            if (machine_ == nullptr) break;
            for (const KeyText& key : host::typedTexts(event.text.text)) machine_->keyboard.type(key);
            break;
        default: break;
    }
}

}  // namespace quorevan::desktop
