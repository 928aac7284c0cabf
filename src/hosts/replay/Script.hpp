#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/KeyText.hpp"

namespace quorevan::replay {

// One line of keys: typed as soon as the lines above are, or, with a frame number,
// not before the key step of that play frame.
struct ScriptLine {
    int lineNumber = 0;
    std::uint64_t atFrame = 0;  // 0 for a plain keys line
    std::vector<KeyText> keys;
};

struct Script {
    std::vector<ScriptLine> lines;
    // From an `end F` line: the run ends when play frame F has ended (0: no such line). A
    // recording of a session that ended in play stops where the window stopped.
    std::uint64_t endFrame = 0;
};

struct ScriptError {
    int lineNumber = 0;
    std::string message;
};

std::variant<Script, ScriptError> parseScript(std::string_view text);
// The key a script names, or an empty key for a name that means nothing.
KeyText keyNamed(std::string_view name);
// The name a script gives a key (keyNamed's inverse); empty for the empty key.
std::string keyName(const KeyText& key);
// A whole number of at least 1, digits only; saturates rather than wrapping.
bool parseFrameNumber(std::string_view text, std::uint64_t& value);

}  // namespace quorevan::replay
