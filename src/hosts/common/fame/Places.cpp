#include "hosts/common/fame/Folder.hpp"

// Where the hall of fame lives on POSIX: the base directory rules' data folder.
namespace quorevan::fame {

std::optional<std::filesystem::path> fameFolder(const std::function<const char*(const char*)>& environment) {
    const char* data = environment("XDG_DATA_HOME");
    // The base directory rules ignore a relative XDG path.
    if (data != nullptr && data[0] == '/') return std::filesystem::path(data) / "quorevan";
    const char* home = environment("HOME");
    if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / ".local" / "share" / "quorevan";
    return std::nullopt;
}

}  // namespace quorevan::fame
