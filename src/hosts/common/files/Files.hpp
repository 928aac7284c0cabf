#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "hosts/common/files/Destination.hpp"
#include "hosts/common/files/LineLog.hpp"
#include "hosts/common/files/Signals.hpp"
#include "hosts/common/files/StagedFile.hpp"

// Every file the program writes, and every small file it reads, goes through here.
namespace quorevan::files {

// Puts `contents` in place of the file `path` leads to, whole or not at all, on the disk before
// it replaces the old one: through links to their target, with the old file's mode, never over a
// read-only file, and in place into a device or a pipe. Two writers at once: the last one wins,
// whole. The error's one line ("cannot write 'PATH': why"), or nothing.
std::optional<std::string> replaceFile(const std::filesystem::path& path, std::string_view contents);
// The same, with the reason alone ("Permission denied") for a caller that names the file itself.
std::optional<std::string> replace(const std::filesystem::path& path, std::string_view contents);

// Makes a new file in `folder` under the first of `nameFor(1)`, `nameFor(2)`, ... `nameFor(mostNames)`
// that is free: written by `writer` unseen, then given its name whole, never over a file there
// (two at once take two names). The path, or the reason it could not be.
std::variant<std::filesystem::path, std::string> createNew(const std::filesystem::path& folder,
                                                           const std::function<std::string(int)>& nameFor,
                                                           int mostNames,
                                                           const std::function<bool(std::FILE*)>& writer);

struct SmallFile {
    std::string contents;
    bool missing = false;              // there is no such file: no error
    bool tooLong = false;              // it held more than the limit: `error` says so
    std::optional<std::string> error;  // why it could not be read, in a few words
};

// Reads a file that should be small: one longer than `limitBytes` (a device that never ends)
// is refused after the limit, and a pipe is refused without waiting on it.
SmallFile readSmallFile(const std::filesystem::path& path, std::size_t limitBytes);

}  // namespace quorevan::files
