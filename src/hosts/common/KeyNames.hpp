#pragma once

#include <string>
#include <string_view>

#include "platform/KeyText.hpp"

namespace quorevan::host {

// Keys by the names scripts and settings give them: one printable, non-blank ASCII character
// for itself, `space`, `return`, and `up`, `down`, `left`, `right` for the cursor keys.
// An empty key for a name that means nothing.
KeyText keyNamed(std::string_view name);
// The name of a key that has one; empty for any other.
std::string nameOfKey(KeyText key);

}  // namespace quorevan::host
