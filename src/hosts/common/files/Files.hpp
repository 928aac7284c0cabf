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

// What the game keeps for the player (the settings, the hall of fame) is only ever replaced
// whole: a file whose folder is closed to us is left as it is rather than emptied and rewritten
// where it stands, which a kill between the two would leave empty.
std::optional<std::string> replaceWhole(const std::filesystem::path& path, std::string_view contents);
// Why `where` cannot be replaced whole, or nothing.
std::optional<std::string> refusesWhole(const Destination& where);

// An exclusive lock on a folder, held for as long as this lives: every writer of the files in it
// that takes it too reads what the others wrote before it changes anything.
class FolderLock {
public:
    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    ~FolderLock();
    // Waits for whoever holds it; the reason in a few words when it cannot be had.
    std::optional<std::string> take(const std::filesystem::path& folder);
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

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
// "longer than 64 KiB": what readSmallFile says of a file past `limitBytes`.
std::string tooLongFor(std::size_t limitBytes);

// A change to a small file, applied to what is on disk now: given the file as read, its new
// contents, or nothing with `why` said.
using Change = std::function<std::optional<std::string>(const SmallFile& now, std::string& why)>;
// Under the lock of the file's folder: reads the file (up to `limitBytes`), applies `change`, and
// replaces it whole, so no other writer's change and no edit by hand is lost between a read and
// a write. What would be longer than the reader takes back is never written. The reason in a few
// words when it is not written (the file then stays as it was), or nothing.
std::optional<std::string> updateFile(const std::filesystem::path& path, std::size_t limitBytes, const Change& change);

}  // namespace quorevan::files
