#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorevan::files {

// Puts `contents` in place of the file at `path`, whole or not at all: written to a unique
// temporary beside it and renamed over it, so a reader sees the old file or the new one. The
// error's one line, or nothing.
std::optional<std::string> replaceFile(const std::filesystem::path& path, std::string_view contents);

struct SmallFile {
    std::string contents;
    bool missing = false;              // there is no such file: no error
    std::optional<std::string> error;  // one line for the player
};

// Reads a file that should be small, refusing one longer than `limitBytes`.
SmallFile readSmallFile(const std::filesystem::path& path, std::size_t limitBytes);

}  // namespace quorevan::files
