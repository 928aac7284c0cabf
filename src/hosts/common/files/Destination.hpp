#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorevan::files {

// How a file named for writing is written.
enum class Way {
    // A plain file, or none yet: the new one is made beside it and renamed over it.
    replace,
    // A plain file we may write but not rename over (its folder is closed to us, or it is
    // another's in a sticky folder): emptied and written where it is.
    inPlace,
    // A device, a pipe, a socket: written as it stands, never emptied, never renamed over.
    stream,
    // One of our own open descriptors (`-`, /dev/stdout, /dev/fd/N, a process substitution):
    // written through it, where it stands.
    descriptor,
};

// Where a name given for writing leads, links followed.
struct Destination {
    Way way = Way::replace;
    std::filesystem::path path;  // the file it ends in; empty for a descriptor
    int descriptor = -1;         // Way::descriptor's
    // A plain file is there already (for a descriptor: the file it is open on): these are its own.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;  // the old file's, or what a new file gets (0666 less the umask)

    bool sameFileAs(const Destination& other) const;
    bool isFile(dev_t fileDevice, ino_t fileInode) const {
        return exists && device == fileDevice && inode == fileInode;
    }
};

// Where `name` leads when written, judged before anything is written: the reason in a few
// words when it never can be (a folder, a missing folder, a link loop, a file or folder that is
// not writable). Writability is the file's own where it exists.
std::variant<Destination, std::string> locate(std::string_view name);
// One of our descriptors as a destination.
Destination descriptorDestination(int fd);

// One of the files the program keeps for itself (its settings, the hall of fame), by what the
// player calls it; `folder`: every file in it.
struct OwnFile {
    std::filesystem::path path;
    std::string what;  // "the settings file"
    bool folder = false;
};
// What `where` is among `own`, or nothing: a name for writing that leads, through any link, to
// one of the program's own files.
std::optional<std::string> ownFileAt(const Destination& where, const std::vector<OwnFile>& own);

// The process's file mode mask.
mode_t currentUmask();

}  // namespace quorevan::files
