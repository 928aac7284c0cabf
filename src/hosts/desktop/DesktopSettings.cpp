#include "hosts/desktop/DesktopSettings.hpp"

namespace quorevan::desktop {

std::optional<std::string> SettingsFileSink::write(const host::Settings& settings) {
    if (!path_ || !writable_) return std::nullopt;
    return host::writeSettingsFile(*path_, settings);
}

}  // namespace quorevan::desktop
