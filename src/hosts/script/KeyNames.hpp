#pragma once

#include <string>
#include <string_view>

#include "platform/KeyText.hpp"

namespace quorevan::script {

// Keys by the names scripts and settings give them: one printable, non-blank ASCII character
// for itself, `space`, `return`, `escape`, `backspace`, `tab`, `up`, `down`, `left`, `right`,
// `home`, `end`, `pageup`, `pagedown`, `insert`, `delete`, `f1`-`f10`, and `codeN` / `scanN`
// (N 0 to 255) for any other character, or a zero and that character: every key text the
// keyboard can give has a name. An empty key for a name that means nothing.
KeyText keyNamed(std::string_view name);
// The name of a key (keyNamed's inverse); empty only for the empty key.
std::string nameOfKey(KeyText key);

}  // namespace quorevan::script
