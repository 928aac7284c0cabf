#include "hosts/common/settings/Settings.hpp"

// Where the settings live on POSIX: the base directory rules' config folder.
namespace quorevan::host {

std::optional<std::filesystem::path> settingsPath(const std::function<const char*(const char*)>& environment) {
    const char* config = environment("XDG_CONFIG_HOME");
    // The base directory rules ignore a relative XDG path.
    if (config != nullptr && config[0] == '/') return std::filesystem::path(config) / "quorevan" / "settings";
    const char* home = environment("HOME");
    if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / ".config" / "quorevan" / "settings";
    return std::nullopt;
}

}  // namespace quorevan::host
