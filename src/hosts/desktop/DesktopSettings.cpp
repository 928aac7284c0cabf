#include "hosts/desktop/DesktopSettings.hpp"

namespace quorevan::desktop {

std::optional<std::string> SettingsFileSink::update(const std::function<void(host::Settings&)>& change,
                                                    host::Settings& kept) {
    if (!path_ || !writable_) return std::nullopt;
    return host::updateSettingsFile(*path_, change, &kept);
}

}  // namespace quorevan::desktop
