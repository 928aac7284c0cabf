#include "hosts/common/fame/Folder.hpp"
#include "hosts/common/files/System.hpp"

// Where the hall of fame lives on Windows: the player's local application data (its recordings
// need not roam), or the roaming one.
namespace quorevan::fame {

std::optional<std::filesystem::path> fameFolder(const std::function<const char*(const char*)>& environment) {
    for (const char* name : {"LOCALAPPDATA", "APPDATA"}) {
        const char* folder = environment(name);
        if (folder != nullptr && folder[0] != '\0') return files::pathFromUtf8(folder) / "QUOREVAN";
    }
    return std::nullopt;
}

}  // namespace quorevan::fame
