#pragma once

#include <string>
#include <variant>

#include "hosts/script/Script.hpp"

namespace quorevan::script {

// A script from a file ("-": standard input), or the one line that says why it cannot be had:
// "cannot read script 'FILE'", or "FILE:LINE: what is wrong" for a bad line.
std::variant<Script, std::string> loadScript(const std::string& path);

}  // namespace quorevan::script
