#pragma once

#include <optional>
#include <string_view>

#include "platform/KeyText.hpp"

namespace quorevan::web {

// The key text of a browser key that types no character, by its KeyboardEvent `key` name:
// Enter, Escape, Backspace, Tab, the cursor block, F1-F10. The browser has already applied
// Num Lock, so the keypad arrives as digits or as the cursor keys. Nothing for other keys.
std::optional<KeyText> namedKeyText(std::string_view keyName);

}  // namespace quorevan::web
