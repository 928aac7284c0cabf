/*
 * Builds screenshot names, reads the pictures folder out of a user-dirs.dirs text, and saves the
 * screen as a PNG. saveShot scales the screen up once, then hands createNew two callbacks: one
 * turns a try's number into a name through shotName, the other writes the image. The caller gets
 * back either the path or a message naming the folder.
 */
#include "hosts/common/picture/Shots.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "hosts/common/files/Files.hpp"
#include "hosts/common/picture/Palette.hpp"
#include "hosts/common/picture/Png.hpp"

namespace quorevan::host {

std::string shotName(const std::tm& t, int sameSecond) {
    char name[80];
    const int stamp = std::snprintf(name, sizeof name, "quorevan-%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900,
                                    t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    // The stamp is 24 characters long, so the suffix starts at index 24, over the terminating
    // zero: sameSecond 2 appends "-2.png", and 1 just ".png".
    const auto at = static_cast<std::size_t>(stamp);
    if (sameSecond > 1) {
        std::snprintf(name + at, sizeof name - at, "-%d.png", sameSecond);
    } else {
        std::snprintf(name + at, sizeof name - at, ".png");
    }
    return name;
}

std::string picturesFolderIn(std::string_view userDirs, std::string_view home) {
    constexpr std::string_view key = "XDG_PICTURES_DIR=";
    std::size_t at = 0;
    while (at < userDirs.size()) {
        std::size_t end = userDirs.find('\n', at);
        if (end == std::string_view::npos) end = userDirs.size();
        std::string_view line = userDirs.substr(at, end - at);
        // Moved on before any skip below, so a line that does not match still advances the search.
        at = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (!line.starts_with(key)) continue;
        line.remove_prefix(key.size());
        // The first line with the key settles the answer: an unquoted or unclosed value gives ""
        // and later lines are not tried.
        if (line.size() < 2 || line.front() != '"') return {};
        const std::size_t close = line.find('"', 1);
        if (close == std::string_view::npos) return {};
        const std::string_view value = line.substr(1, close - 1);
        if (value.starts_with("$HOME")) {
            if (home.empty()) return {};
            // Dropping the 5 characters of $HOME keeps the slash: "$HOME/Pictures" with home
            // "/home/me" gives "/home/me/Pictures".
            return std::string(home) + std::string(value.substr(5));
        }
        if (value.starts_with("/")) return std::string(value);
        return {};
    }
    return {};
}

std::variant<std::filesystem::path, ShotError> saveShot(const std::filesystem::path& folder, const Screen& screen,
                                                        const std::tm& localTime) {
    // Written unseen and then named, never over a file there: two pictures of one second take
    // two names, and a picture cut short is never seen.
    constexpr int mostTries = 1000;
    const RgbImage image = screenImage(screen, displayColours(screen.mode(), screen.background(), screen.palette()),
                                       shotScaleX, shotScaleY);
    auto saved = files::createNew(
        folder, [&](int n) { return shotName(localTime, n); }, mostTries,
        [&](std::FILE* out) { return writePng(out, image); });
    if (auto* path = std::get_if<std::filesystem::path>(&saved)) return std::move(*path);
    const std::string& why = std::get<std::string>(saved);
    // The failure arrives only as text, so running out of names is recognised by comparing it with
    // the system's wording for EEXIST.
    if (why == std::strerror(EEXIST)) {
        return ShotError{"cannot write a picture into '" + folder.string() + "': every name of this second is taken"};
    }
    return ShotError{"cannot write a picture into '" + folder.string() + "': " + why};
}

}  // namespace quorevan::host
