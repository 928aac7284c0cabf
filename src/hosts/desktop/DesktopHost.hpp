#pragma once

#include <SDL_events.h>

#include <cstdint>
#include <functional>

#include "hosts/common/keys/Gamepad.hpp"
#include "hosts/common/keys/Typematic.hpp"
#include "hosts/common/live/FramePacer.hpp"
#include "platform/Host.hpp"
#include "platform/KeyText.hpp"

namespace quorevan {
struct Machine;
}

namespace quorevan::desktop {

class Audio;
class Gamepads;
class TestLog;
class SettingsKeeper;
class Video;

// Runs the game in real time: the sound clock is the audio device's (or the steady clock's
// when there is no sound), every wait sleeps in the event queue until its time or a key
// comes, the screen is shown whenever the game waits and at every play frame, and play
// frames keep a steady pace. A hidden window (and, if asked, one without the keyboard)
// suspends the run where it stands: its time, the frames and the sound are left out.
class DesktopHost final : public Host {
public:
    // How long the farewell line stays up.
    static constexpr std::int64_t farewellNanoseconds = 1'500'000'000;
    // The longest sleep between looks at the quit flag: an interrupt that wakes no event
    // still ends the run this soon.
    static constexpr int longestSleepMs = 100;

    // `audio` and `log` may be null: the game then plays silently with the same timing, and
    // writes no test log (pass only a log that is on).
    DesktopHost(Video& video, Audio* audio, int framesPerSecond, bool pauseOnFocusLoss, TestLog* log);

    void attach(Machine& machine) { machine_ = &machine; }
    // Fullscreen and window size changes go to the settings file.
    void keepSettings(SettingsKeeper& keeper) { keeper_ = &keeper; }
    void attachGamepads(Gamepads& gamepads) { gamepads_ = &gamepads; }
    // Sees every event first; true when it took the event, which then goes no further.
    void filterEvents(std::function<bool(const SDL_Event&)> filter) { eventFilter_ = std::move(filter); }

    std::int64_t nowTicks32() override;
    void waitUntilTicks32(std::int64_t ticks32) override;
    void toneQueued(int frequencyHz, std::int64_t startTicks32, int durationTicks32) override;
    void speakerStopped(std::int64_t atTicks32) override;
    void awaitKey() override;
    void gameBegins(const GameState&) override;
    void beforeKeyStep(const GameState&) override;
    void frameEnds(const GameState&) override;
    void gameEnds(const GameState&) override;
    void moment(Moment moment) override;

private:
    // The steady clock less the time spent suspended: every deadline of the run is in it.
    std::int64_t runNanoseconds() const;
    std::int64_t clockSamples();
    // The clock as clockSamples() would read it, for the test log: reading it there must not
    // change what the game reads later.
    std::int64_t loggedClock();
    void present();
    // Handles what the desktop sent, types the repeats due and stays here while the run is
    // suspended; throws RunEnded once the player closed the window or interrupted the program.
    void handleEvents();
    void handle(const SDL_Event& event);
    void handleWindow(const SDL_WindowEvent& event);
    void handlePad(const SDL_Event& event);
    void typeKey(KeyText key, bool repeat);
    void typeRepeats();
    bool suspendedNow() const { return hidden_ || (pauseOnFocusLoss_ && unfocused_); }
    void waitWhileSuspended();
    // Sleeps in the event queue for up to `ms` (less when a key repeat falls due sooner),
    // then handles what came.
    void sleepForEvents(int ms);
    void sleepUntil(std::int64_t deadlineNanoseconds);

    Video& video_;
    Audio* audio_;
    TestLog* log_;
    Machine* machine_ = nullptr;
    SettingsKeeper* keeper_ = nullptr;
    Gamepads* gamepads_ = nullptr;
    // Which screen the gamepad's buttons are read for.
    host::PadScreenTracker padScreens_;
    host::FramePacer pacer_;
    host::Typematic typematic_;
    std::int64_t pictureNanoseconds_;
    std::int64_t start_;
    std::int64_t suspendedNanoseconds_ = 0;
    std::int64_t lastClock_ = 0;
    std::int64_t frames_ = 0;
    bool pauseOnFocusLoss_;
    bool hidden_ = false;
    bool unfocused_ = false;
    // The last key down was the desktop's own repeat: the text that follows it is dropped.
    bool desktopRepeat_ = false;
    // The key whose text the next text event gives, if the press typed none itself.
    SDL_Scancode awaitingText_ = SDL_SCANCODE_UNKNOWN;
    bool quit_ = false;
    std::function<bool(const SDL_Event&)> eventFilter_;
};

}  // namespace quorevan::desktop
