#pragma once

#include <SDL_events.h>
#include <SDL_gamecontroller.h>

#include <optional>
#include <vector>

#include "hosts/common/keys/Gamepad.hpp"
#include "hosts/common/live/LiveHost.hpp"

namespace quorevan::desktop {

// What one controller event asks of the host: keys down or up, by the pad's own source of
// held keys, and whether the pad went away (its held keys are then all up).
struct PadEvent {
    int source = 0;
    bool gone = false;
    std::vector<host::PadKey> keys;
};

// Every game controller SDL knows, opened as it is plugged in and closed as it goes, through
// SDL's GameController API; the buttons and the left stick become keys by the pad map.
class Gamepads {
public:
    explicit Gamepads(host::PadMap map);
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // False when SDL could not start its controller support: the game then has the keyboard only.
    bool available() const { return available_; }
    int connected() const { return static_cast<int>(pads_.size()); }

    // A controller event, read on `screen`; nothing for any other event.
    std::optional<PadEvent> handle(const SDL_Event& event, host::PadScreen screen);

private:
    struct Pad {
        SDL_GameController* controller = nullptr;
        SDL_JoystickID id = -1;
        host::Gamepad state;
    };
    Pad* find(SDL_JoystickID id);
    static int sourceOf(SDL_JoystickID id) { return host::LiveHost::padSource(id); }

    host::PadMap map_;
    std::vector<Pad> pads_;
    bool available_ = false;
};

}  // namespace quorevan::desktop
