#include "hosts/common/files/System.hpp"
#include "hosts/common/settings/Settings.hpp"

// Where the settings live on Windows: the player's roaming application data.
namespace quorevan::host {

std::optional<std::filesystem::path> settingsPath(const std::function<const char*(const char*)>& environment) {
    const char* roaming = environment("APPDATA");
    if (roaming == nullptr || roaming[0] == '\0') return std::nullopt;
    return files::pathFromUtf8(roaming) / "QUOREVAN" / "settings";
}

}  // namespace quorevan::host
