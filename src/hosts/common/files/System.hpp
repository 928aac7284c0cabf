#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/script/Descriptor.hpp"

// The calls of the operating system that take a different form on POSIX and on Windows, for
// the rooms' logic to be written once: System.cpp is POSIX's, windows/System.cpp Windows'.
// Every descriptor is a C runtime one (on Windows, in binary mode: no byte is translated); a
// failure sets errno.
namespace quorevan::files {

// A name the program was given (UTF-8 on Windows whatever its code page) as a path.
std::filesystem::path pathFromUtf8(std::string_view name);

// A file opened for reading only (never a terminal of ours), or -1.
int openToRead(const std::filesystem::path& path);
// Opened for writing, never a terminal of ours; made first (0666 less the umask) when `create`.
int openToWrite(const std::filesystem::path& path, bool create);
// A second descriptor on the same open file (never 0-2), or -1.
int duplicate(int fd);
// Back to the start.
bool rewind(int fd);
// Takes the file's own lock now or not at all: false with errno set (EWOULDBLOCK: another holds
// it). Held until `fd` is closed; what is written through other descriptors is not hindered.
bool lockNow(int fd);
// Up to `size` bytes: how many, 0 at the end, or -1 (the script room's, which reads pipes too).
using script::readSome;
using script::writeSome;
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

// An exclusive lock standing for the whole folder, waited for; held until `fd` is closed. The
// reason in one line when it cannot be had.
std::optional<std::string> lockFolder(const std::filesystem::path& folder, int& fd);

// The path as the program writes names: UTF-8.
std::string nameOf(const std::filesystem::path& path);
void closeFile(int fd);
// Opened for reading without waiting (on a pipe with no writer), or -1.
int openToReadNow(const std::filesystem::path& path);
enum class Kind { file, folder, pipe, other };
// What the open file is; nothing with errno set when that cannot be told.
std::optional<Kind> kindOf(int fd);
// A stdio stream writing through a copy of `fd` (closed with the stream), or null.
std::FILE* streamOf(int fd);

// A file no one sees yet, in `folder`, to be given a name when it is whole: unnamed where the
// system has such files (`temporary` empty), else under a hidden name (in `temporary`). -1 with
// errno set when there is none to be had.
int openUnseen(const std::filesystem::path& folder, std::string& temporary);
// The mode a new file gets (0666 less the umask).
bool giveNewFileMode(int fd);
// Gives the unseen file the name `path`, never over another file: false with errno set (EEXIST:
// the name is taken).
bool nameUnseen(int fd, const std::string& temporary, const std::filesystem::path& path);
// Closes it, and takes its hidden name away.
void dropUnseen(int fd, const std::string& temporary);

}  // namespace quorevan::files
