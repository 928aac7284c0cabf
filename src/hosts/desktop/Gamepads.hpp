#pragma once

#include <SDL_events.h>
#include <SDL_gamecontroller.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "hosts/common/keys/Gamepad.hpp"

namespace quorevan::desktop {

// What one controller event tells, pads told apart by SDL's instance id: a pad came or went, a
// button went down or up, or the left stick is now at x, y (of +-32767). The session makes keys
// of them, through the port's menu.
struct PadEvent {
    enum class Kind : std::uint8_t { added, gone, button, stick };
    Kind kind = Kind::added;
    int pad = 0;
    host::PadButton button = host::PadButton::a;
    bool down = false;
    int x = 0;
    int y = 0;
    friend bool operator==(const PadEvent&, const PadEvent&) = default;
};

// Every game controller SDL knows, opened as it is plugged in and closed as it goes, through
// SDL's GameController API.
class Gamepads {
public:
    Gamepads();
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // False when SDL could not start its controller support: the game then has the keyboard only.
    bool available() const { return available_; }
    int connected() const { return static_cast<int>(pads_.size()); }

    // A controller event; nothing for any other event.
    std::optional<PadEvent> handle(const SDL_Event& event);

private:
    struct Pad {
        SDL_GameController* controller = nullptr;
        SDL_JoystickID id = -1;
    };
    Pad* find(SDL_JoystickID id);

    std::vector<Pad> pads_;
    bool available_ = false;
};

}  // namespace quorevan::desktop
