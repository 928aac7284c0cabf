#pragma once

#include <string>
#include <string_view>

namespace quorevan::script {

// A message's text made safe for a terminal: control bytes (and bytes that are no UTF-8) shown
// as \xNN, as a script's bad tokens are, so a name or a value cannot move the cursor or retitle
// the window. Plain text, UTF-8 included, is left as it is.
std::string printable(std::string_view text);

}  // namespace quorevan::script
