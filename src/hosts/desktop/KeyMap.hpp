#pragma once

#include <SDL_keyboard.h>

#include <optional>
#include <string_view>
#include <vector>

#include "hosts/common/live/PortLayer.hpp"
#include "platform/KeyText.hpp"

namespace quorevan::desktop {

// What the desktop itself does with a key; such keys never reach the game.
enum class HostKey { none, toggleFullscreen, screenshot };

// Alt+Enter and F11 toggle fullscreen; F12 and Print Screen save the picture.
HostKey hostKeyFor(const host::KeyPress& press);

// A press as the port layers hear it: its name, modifiers, and the PC key text it types
// without a text event (keyTextForPress).
host::KeyPress desktopKeyPress(const SDL_Keysym& key);

// The key text a press gives when the press types no text of its own: Return, Escape,
// Backspace, Tab, the cursor keys and the keys beside them, F1-F10, and the keypad with Num
// Lock off. Printable characters come as text (typedTexts), so shift, caps lock and the
// keyboard layout are the desktop's.
std::optional<KeyText> keyTextForPress(const SDL_Keysym& key);

}  // namespace quorevan::desktop
