#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/KeyText.hpp"

namespace quorevan::host {

// The key texts for typed text (UTF-8), each character as the PC's character set has it;
// characters the PC could not type are left out.
std::vector<KeyText> typedTexts(std::string_view utf8);

// The PC character (code page 437) of a Unicode code point, if there is one a keyboard types.
std::optional<unsigned char> pcCharacter(char32_t codePoint);

}  // namespace quorevan::host
