#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "hosts/common/keys/Gamepad.hpp"
#include "platform/KeyText.hpp"

namespace quorevan::host {

// The player's own keys, per screen (the gamepad's screens): a key pressed stands for another
// key of the game there, or for none. A key without a binding is the game's as it is. The
// game only ever sees the key it was given, so a recording holds that key and replays the
// same whatever the mapping.
class KeyBindings {
public:
    // What a key pressed on the screen gives the game: itself, the key it is bound to, or
    // nothing for a key bound to none.
    std::optional<KeyText> gameKey(PadScreen screen, KeyText pressed) const;

    // `to` none: the key gives the game nothing there.
    void bind(PadScreen screen, KeyText pressed, std::optional<KeyText> to);
    // The key is the game's own again.
    void unbind(PadScreen screen, KeyText pressed);
    bool bound(PadScreen screen, KeyText pressed) const;

    struct Binding {
        PadScreen screen;
        KeyText pressed;
        std::optional<KeyText> to;
        friend bool operator==(const Binding&, const Binding&) = default;
    };
    // Every binding, screen by screen, characters by code before the keys with a scan code.
    std::vector<Binding> all() const;

    friend bool operator==(const KeyBindings&, const KeyBindings&) = default;

private:
    // A key text is one character or a zero and one scan code: 512 of them, a slot each.
    static constexpr int slots = 512;
    struct Slot {
        bool bound = false;
        KeyText to;  // empty: bound to none
        friend bool operator==(const Slot&, const Slot&) = default;
    };
    static std::size_t slotOf(KeyText key);
    static KeyText keyOfSlot(std::size_t slot);

    std::array<std::array<Slot, slots>, padScreens> slots_{};
};

// The keys the port itself keeps (Esc for its menu, F1 for help): a binding of one would
// never be used.
bool portKeepsKey(KeyText key);

}  // namespace quorevan::host
