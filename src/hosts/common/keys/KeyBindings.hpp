#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/keys/Gamepad.hpp"
#include "hosts/common/settings/Settings.hpp"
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

// The bindings the settings' `key.SCREEN.KEY = KEY` lines give (SCREEN as the pad's:
// question, instructions, play, gameover; each KEY a key name as in a script, or `none` on
// the right). Each key's last line counts; a line that names no screen or key, or binds a key
// the port keeps, is left out with one warning line. Linear in the number of lines.
KeyBindings keyBindingsFromSettings(const Settings& settings, std::vector<std::string>& warnings);

// The setting key and value of a binding: `key.play.w`, `up`. A key whose name a setting key
// cannot hold (anything but letters, digits, `-` and `_`) goes by its `codeN` name.
std::string bindingSettingKey(PadScreen screen, KeyText pressed);
std::string bindingSettingValue(std::optional<KeyText> to);

// Writes the bindings into the settings: each `key.*` line that still holds is kept where it
// is (rewritten if its key now goes elsewhere), lines of bindings gone are dropped, new ones
// go at the end. Every other line stays as it was.
void storeKeyBindings(const KeyBindings& bindings, Settings& settings);

}  // namespace quorevan::host
