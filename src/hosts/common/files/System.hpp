#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The calls of the operating system that take a different form on POSIX and on Windows, for
// the rooms' logic to be written once: System.cpp is POSIX's, windows/System.cpp Windows'.
// Every descriptor is a C runtime one (on Windows, in binary mode: no byte is translated); a
// failure sets errno.
namespace quorevan::files {

// A name the program was given (UTF-8 on Windows whatever its code page) as a path.
std::filesystem::path pathFromUtf8(std::string_view name);

// A file opened for reading only (never a terminal of ours), or -1.
int openToRead(const std::filesystem::path& path);
// Up to `size` bytes: how many, 0 at the end, or -1.
std::ptrdiff_t readSome(int fd, char* into, std::size_t size);
std::ptrdiff_t writeSome(int fd, const char* from, std::size_t size);
// The file's length cut (or grown) to `size`.
bool resize(int fd, std::uint64_t size);

// A folder made for the player alone; true when it is there already.
bool makeFolder(const std::filesystem::path& folder);
// Whether anything at all (a dangling link too) has this name; true when that cannot be told.
bool nameTaken(const std::filesystem::path& path);
// Takes the name away; false with errno set (ENOENT when there was none).
bool removeName(const std::filesystem::path& path);

// The names of the plain files in `folder` (no folder, no link), the folder itself never
// reached through a link; none when it cannot be read.
std::vector<std::string> plainFilesIn(const std::filesystem::path& folder);
// Removes `leaf` from `folder` when it is a plain file of ours (not a link, not another's), the
// folder never reached through a link.
void removeOwnPlainFile(const std::filesystem::path& folder, const std::string& leaf);

// A lock on a folder, held until closed, taken by one process at a time (waiting for it).
struct FolderLock {
    std::intptr_t handle = -1;
};
std::optional<std::string> lockFolder(const std::filesystem::path& folder, FolderLock& lock);
void unlockFolder(FolderLock& lock);

}  // namespace quorevan::files
