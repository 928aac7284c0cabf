#pragma once

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace quorevan::testing {

// How many times longer the long-running tests play: 100 with QUOREVAN_SOAK set (to
// anything but 0), else 1.
inline std::uint64_t soakFactor() {
    const char* soak = std::getenv("QUOREVAN_SOAK");
    return soak != nullptr && *soak != '\0' && std::string_view(soak) != "0" ? 100 : 1;
}

}  // namespace quorevan::testing
