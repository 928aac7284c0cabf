#pragma once

#include <SDL_events.h>

#include <cstdint>

#include "hosts/common/FramePacer.hpp"
#include "platform/Host.hpp"

namespace quorevan {
struct Machine;
}

namespace quorevan::desktop {

class Audio;
class SettingsKeeper;
class Video;

// Thrown from inside the game when the player closes the window or interrupts the program.
struct WindowClosed {};

// Runs the game in real time: the sound clock is the audio device's (or the steady clock's
// when there is no sound), every wait sleeps in the event queue until its time or a key
// comes, the screen is shown whenever the game waits and at every play frame, and play
// frames keep a steady pace.
class DesktopHost final : public Host {
public:
    // How long the farewell line stays up.
    static constexpr std::int64_t farewellNanoseconds = 1'500'000'000;
    // The longest sleep between looks at the quit flag: an interrupt that wakes no event
    // still ends the run this soon.
    static constexpr int longestSleepMs = 100;

    // `audio` may be null: the game then plays silently with the same timing.
    DesktopHost(Video& video, Audio* audio, int framesPerSecond);

    void attach(Machine& machine) { machine_ = &machine; }
    // Fullscreen and window size changes go to the settings file.
    void keepSettings(SettingsKeeper& keeper) { keeper_ = &keeper; }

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
    std::int64_t clockSamples();
    void present();
    // Handles what the desktop sent; throws WindowClosed once the player asked to quit.
    void handleEvents();
    void handle(const SDL_Event& event);
    // Sleeps in the event queue for up to `ms`, then handles what came.
    void sleepForEvents(int ms);
    void sleepUntil(std::int64_t deadlineNanoseconds);

    Video& video_;
    Audio* audio_;
    Machine* machine_ = nullptr;
    SettingsKeeper* keeper_ = nullptr;
    host::FramePacer pacer_;
    std::int64_t pictureNanoseconds_;
    std::int64_t start_;
    std::int64_t lastClock_ = 0;
    bool quit_ = false;
};

}  // namespace quorevan::desktop
