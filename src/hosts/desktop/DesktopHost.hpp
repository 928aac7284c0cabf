#pragma once

#include <SDL_events.h>

#include <cstdint>
#include <functional>

#include "hosts/common/live/LiveHost.hpp"
#include "hosts/common/menu/MenuLayer.hpp"

namespace quorevan::desktop {

class Audio;
class Gamepads;
class TestLog;
class SettingsKeeper;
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
    void keepSettings(SettingsKeeper& keeper) { keeper_ = &keeper; }
    void attachGamepads(Gamepads& gamepads) { gamepads_ = &gamepads; }
    // The port's menu while a session runs (null: none); fullscreen toggled by keys shows in it.
    void attachMenu(host::MenuLayer* menu) { menu_ = menu; }
    // A choice made in the menu, applied at once through the same paths as the command line's,
    // and written to the settings.
    void applyChoice(host::MenuChoice choice, const host::MenuChoices& choices);
    void keepBindings(const host::KeyBindings& bindings);
    // Sees every event first; true when it took the event, which then goes no further.
    void filterEvents(std::function<bool(const SDL_Event&)> filter) { eventFilter_ = std::move(filter); }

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
    SettingsKeeper* keeper_ = nullptr;
    host::MenuLayer* menu_ = nullptr;
    Gamepads* gamepads_ = nullptr;
    host::LiveHost live_;
    WindowKeys windowKeys_{*this};
    // The last key down was the desktop's own repeat: the text that follows it is dropped.
    bool desktopRepeat_ = false;
    std::function<bool(const SDL_Event&)> eventFilter_;
};

}  // namespace quorevan::desktop
