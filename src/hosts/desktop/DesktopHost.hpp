#pragma once

#include <SDL_events.h>

#include <cstdint>

#include "hosts/common/live/LiveHost.hpp"
#include "hosts/common/session/PortSession.hpp"
#include "hosts/common/settings/SettingsKeeper.hpp"

namespace quorevan::desktop {

class Audio;
class Gamepads;
class TestLog;
class Video;

// The desktop under the shared live host: the steady clock, sleeps in SDL's event queue, the
// window, the audio device, SDL's keys, controllers and window events. Alt+Enter and F11 toggle
// fullscreen (a port layer of its own); fullscreen and window size changes go to the settings.
class DesktopHost final : public host::LivePlatform {
public:
    // The longest sleep between looks at the quit flag: an interrupt that wakes no event still
    // ends the run this soon.
    static constexpr int longestSleepMilliseconds = 100;

    // `audio` and `log` may be null: the game then plays silently with the same timing, and
    // writes no test log (pass only a log that is on).
    DesktopHost(Video& video, Audio* audio, int framesPerSecond, bool pauseOnFocusLoss, TestLog* log);

    host::LiveHost& live() { return live_; }
    void keepSettings(host::SettingsKeeper& keeper) { keeper_ = &keeper; }
    void attachGamepads(Gamepads& gamepads) { gamepads_ = &gamepads; }
    // The port's session while it runs (null: none): the gamepads and fullscreen toggled by keys
    // go through it.
    void attachSession(host::PortSession* session) { session_ = session; }

    std::int64_t steadyNanoseconds() override;
    void sleep(int ms) override;
    void poll() override;
    void present(const host::ShownPicture& picture) override;
    void suspended(bool suspended) override;
    int longestSleepMs() const override { return longestSleepMilliseconds; }

private:
    // Alt+Enter and F11.
    class WindowKeys final : public host::PortLayer {
    public:
        explicit WindowKeys(DesktopHost& host) : host_(host) {}
        bool takeKey(const host::KeyPress& press) override;

    private:
        DesktopHost& host_;
    };

    void handle(const SDL_Event& event);
    void handleWindow(const SDL_WindowEvent& event);
    void handlePad(const SDL_Event& event);

    Video& video_;
    Audio* audio_;
    host::SettingsKeeper* keeper_ = nullptr;
    host::PortSession* session_ = nullptr;
    Gamepads* gamepads_ = nullptr;
    host::LiveHost live_;
    WindowKeys windowKeys_{*this};
};

}  // namespace quorevan::desktop
