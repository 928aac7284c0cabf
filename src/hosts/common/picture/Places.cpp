/*
 * Picks the screenshot folder by trying the configured pictures folder, then the home folder, then
 * the current one, taking the first of the two named folders that exists.
 */
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "hosts/common/picture/Shots.hpp"

// Where screenshots go on POSIX: the pictures folder of the desktop's user-dirs.dirs.
namespace quorevan::host {

std::filesystem::path defaultShotFolder() {
    namespace fs = std::filesystem;
    const char* homeVar = std::getenv("HOME");
    const std::string home = homeVar != nullptr ? homeVar : "";
    const char* configVar = std::getenv("XDG_CONFIG_HOME");
    // An XDG_CONFIG_HOME that is empty or relative is passed over for .config under the home
    // folder.
    fs::path config = configVar != nullptr && configVar[0] == '/' ? fs::path(configVar) : fs::path(home) / ".config";
    std::error_code error;
    if (!home.empty() || configVar != nullptr) {
        std::ifstream in(config / "user-dirs.dirs");
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            const std::string pictures = picturesFolderIn(text.str(), home);
            // With the error code passed, a folder that cannot be examined counts as absent
            // instead of throwing.
            if (!pictures.empty() && fs::is_directory(pictures, error)) return pictures;
        }
    }
    if (!home.empty() && fs::is_directory(home, error)) return home;
    return fs::path(".");
}

}  // namespace quorevan::host
