#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "platform/Screen.hpp"

namespace quorevan::host {

// A screenshot is the 320x200 picture in the colours shown, 5 x 6 per pixel: 1600 x 1200, 4:3.
inline constexpr int shotScaleX = 5;
inline constexpr int shotScaleY = 6;

// "quorevan-YYYYMMDD-HHMMSS.png", with "-2", "-3"... before ".png" for the second and later
// picture of the same second.
std::string shotName(const std::tm& localTime, int sameSecond = 1);

// The pictures folder a user-dirs.dirs text names (XDG_PICTURES_DIR, "$HOME/..." or absolute),
// or "" when it names none.
std::string picturesFolderIn(std::string_view userDirs, std::string_view home);
// Where pictures go when no folder is given: the desktop's pictures folder if it exists, else
// the home folder, else the current one.
std::filesystem::path defaultShotFolder();

struct ShotError {
    std::string message;
};

// Saves the screen as shown into the folder, never over an existing file; nothing is left
// behind when the write fails.
std::variant<std::filesystem::path, ShotError> saveShot(const std::filesystem::path& folder, const Screen& screen,
                                                        const std::tm& localTime);

}  // namespace quorevan::host
