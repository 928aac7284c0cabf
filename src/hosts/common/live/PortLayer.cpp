/*
 * Gives a key one spelling, whichever source names it.
 */
#include "hosts/common/live/PortLayer.hpp"

#include <algorithm>

#include "hosts/script/KeyNames.hpp"

namespace quorevan::host {

std::string portKeyName(const std::optional<KeyText>& text, std::string_view platformName) {
    std::string name = text ? script::nameOfKey(*text) : std::string(platformName);
    // Only ASCII A to Z change, whatever the locale, so bytes of a UTF-8 multi-byte character pass
    // through.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return name;
}

}  // namespace quorevan::host
