#pragma once

#include <SDL_keyboard.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/KeyText.hpp"

namespace quorevan::desktop {

// What the desktop itself does with a key; such keys never reach the game.
enum class HostKey { none, toggleFullscreen };

HostKey hostKeyFor(const SDL_Keysym& key);

// The key text a press gives when the press types no text of its own: Return, Escape,
// Backspace, Tab, the cursor keys and the keys beside them, F1-F10, and the keypad with Num
// Lock off. Printable characters come as text (typedTexts), so shift, caps lock and the
// keyboard layout are the desktop's.
std::optional<KeyText> keyTextForPress(const SDL_Keysym& key);

}  // namespace quorevan::desktop
