#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/keys/Gamepad.hpp"
#include "hosts/common/keys/KeyBindings.hpp"
#include "platform/KeyText.hpp"

namespace quorevan::host {

// What a key does for the game on one screen, with the keys a PC keyboard gives it by.
struct GameAction {
    std::string_view label;
    std::span<const KeyText> keys;  // the first is the one a rebinding sends
};

// The game's own keys, screen by screen, as the game reads them. The instruction page takes
// any key; its one action lists none.
std::span<const GameAction> gameActions(PadScreen screen);

// Which of the screen's actions a key the game gets does, if any: at the colour question and
// the game-over screen the whole key counts, in play only its last character (so a typed
// capital M is the right arrow).
std::optional<std::size_t> actionOf(PadScreen screen, KeyText gameKey);

// The keys that do each action with these bindings: the game's own that are still its, and
// the keys bound to it. In the order the game lists them, then the bound ones by code.
std::vector<std::vector<KeyText>> keysOfActions(PadScreen screen, const KeyBindings& bindings);

// A key as a player reads it on a keycap: letters in capitals, arrows as arrows.
std::string keyCapName(KeyText key);
// Keys by their keycaps, a blank apart.
std::string keyCapNames(const std::vector<KeyText>& keys);

}  // namespace quorevan::host
