#include "hosts/desktop/Gamepads.hpp"

#include <SDL.h>

#include <algorithm>

#include "hosts/script/Printable.hpp"

namespace quorevan::desktop {

// SDL's buttons are the pad map's, in the same order.
static_assert(SDL_CONTROLLER_BUTTON_A == static_cast<int>(host::PadButton::a));
static_assert(SDL_CONTROLLER_BUTTON_START == static_cast<int>(host::PadButton::start));
static_assert(SDL_CONTROLLER_BUTTON_DPAD_UP == static_cast<int>(host::PadButton::up));
static_assert(SDL_CONTROLLER_BUTTON_DPAD_RIGHT == static_cast<int>(host::PadButton::right));
static_assert(SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1 == host::padButtons);

Gamepads::Gamepads() {
    // Each pad already plugged in comes as an added device in the event queue, as a new one does.
    available_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

Gamepads::~Gamepads() {
    for (const Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
    if (available_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

Gamepads::Pad* Gamepads::find(SDL_JoystickID id) {
    const auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& pad) { return pad.id == id; });
    return it == pads_.end() ? nullptr : &*it;
}

std::optional<PadEvent> Gamepads::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // `which` is a device index here, an instance id in every other controller event.
            SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
            if (controller == nullptr) return std::nullopt;
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
            if (find(id) != nullptr) {
                // Announced twice (plugged in before SDL started and seen again): opened once.
                SDL_GameControllerClose(controller);
                return std::nullopt;
            }
            pads_.push_back(Pad{controller, id});
            return PadEvent{PadEvent::Kind::added, id};
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            const SDL_JoystickID id = event.cdevice.which;
            const auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& pad) { return pad.id == id; });
            if (it == pads_.end()) return std::nullopt;
            SDL_GameControllerClose(it->controller);
            pads_.erase(it);
            return PadEvent{PadEvent::Kind::gone, id};
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Pad* pad = find(event.cbutton.which);
            if (pad == nullptr || event.cbutton.button >= host::padButtons) return std::nullopt;
            const auto button = static_cast<host::PadButton>(event.cbutton.button);
            return PadEvent{PadEvent::Kind::button, pad->id, button, event.type == SDL_CONTROLLERBUTTONDOWN};
        }
        case SDL_CONTROLLERAXISMOTION: {
            Pad* pad = find(event.caxis.which);
            if (pad == nullptr) return std::nullopt;
            if (event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX && event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) {
                return std::nullopt;
            }
            const int x = SDL_GameControllerGetAxis(pad->controller, SDL_CONTROLLER_AXIS_LEFTX);
            const int y = SDL_GameControllerGetAxis(pad->controller, SDL_CONTROLLER_AXIS_LEFTY);
            return PadEvent{PadEvent::Kind::stick, pad->id, {}, false, x, y};
        }
        default: return std::nullopt;
    }
}

}  // namespace quorevan::desktop
