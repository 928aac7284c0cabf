#pragma once

#include <string>

namespace quorevan::desktop {

// The keys of each screen, and the window's own, for `quorevan --help`.
std::string keysHelpText();

}  // namespace quorevan::desktop
