/*
 * Turns each request into one or a few POSIX calls and keeps nothing between them: descriptors,
 * paths and errno carry the state. A new file takes several steps: openUnseen makes it,
 * giveNewFileMode opens it to others, nameUnseen publishes it and dropUnseen clears up. The
 * `temporary` string ties these together, since empty means a file with no name at all. Listing
 * and removing files work relative to an opened folder, so renaming that folder midway does not
 * redirect them.
 */
#include "hosts/common/files/System.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hosts/common/files/Destination.hpp"
#include "hosts/common/files/Io.hpp"

namespace quorevan::files {

std::filesystem::path pathFromUtf8(std::string_view name) { return std::filesystem::path(name); }

int openToRead(const std::filesystem::path& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); }

int openToWrite(const std::filesystem::path& path, bool create) {
    // There is no O_TRUNC, so the old contents stay until resize() or a write changes them.
    return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
}

// The copy shares its file position with `fd`, so reading, writing or rewind() through one moves
// the other.
int duplicate(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 3); }

bool rewind(int fd) { return ::lseek(fd, 0, SEEK_SET) == 0; }

bool lockNow(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // A signal can interrupt even this call, which says nothing about the lock, so it is tried
        // again.
        if (errno != EINTR) return false;
    }
    return true;
}

bool resize(int fd, std::uint64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)) == 0; }

// Makes one level only: a missing parent gives ENOENT and false.
bool makeFolder(const std::filesystem::path& folder) { return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST; }

bool nameTaken(const std::filesystem::path& path) {
    struct stat st {};
    // Only ENOENT proves the name free; a folder that may not be searched (EACCES) counts as
    // taken.
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

bool removeName(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0; }

std::vector<std::string> plainFilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return names;
    // On success the listing owns `fd` and closedir() closes it; only a failure leaves it to be
    // closed here.
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return names;
    }
    while (const dirent* found = ::readdir(listing)) {
        struct stat st {};
        // A link is judged as itself, not by its target, and "." and ".." drop out as folders.
        if (::fstatat(fd, found->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            names.emplace_back(found->d_name);
        }
    }
    ::closedir(listing);
    return names;
}

void removeOwnPlainFile(const std::filesystem::path& folder, const std::string& leaf) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstatat(fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        ::unlinkat(fd, leaf.c_str(), 0);
    }
    ::close(fd);
}

std::optional<std::string> lockFolder(const std::filesystem::path& folder, int& fd) {
    const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) return "cannot open the folder '" + folder.string() + "': " + std::strerror(errno);
    while (::flock(opened, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        // Kept before close(), which may change errno. `fd` is set only on success, so a caller
        // has nothing to close after a failure.
        const int error = errno;
        ::close(opened);
        return "cannot lock the folder '" + folder.string() + "': " + std::strerror(error);
    }
    fd = opened;
    return std::nullopt;
}

std::string nameOf(const std::filesystem::path& path) { return path.string(); }

void closeFile(int fd) { ::close(fd); }

int openToReadNow(const std::filesystem::path& path) {
    // O_NONBLOCK stays on the descriptor: a later read of a pipe that has a writer but no bytes
    // fails with EAGAIN instead of waiting.
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

std::optional<Kind> kindOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    if (S_ISDIR(st.st_mode)) return Kind::folder;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return Kind::pipe;
    return S_ISREG(st.st_mode) ? Kind::file : Kind::other;
}

std::FILE* streamOf(int fd) {
    const int copy = ::dup(fd);
    std::FILE* stream = copy < 0 ? nullptr : ::fdopen(copy, "wb");
    if (stream == nullptr && copy >= 0) {
        const int error = errno;
        ::close(copy);
        errno = error;
    }
    return stream;
}

int openUnseen(const std::filesystem::path& folder, std::string& temporary) {
    temporary.clear();
#ifdef O_TMPFILE
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0) return unnamed;
    // These three errors mean no unnamed files here, so a named one is tried; another, such as
    // EACCES, would stop that too.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
#endif
    temporary = (folder / ".quorevan-XXXXXX").string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    // No file was made, so no name may remain for dropUnseen to unlink.
    if (fd < 0) temporary.clear();
    return fd;
}

// Both kinds of unseen file start as 0600, and fchmod() ignores the umask, so it is taken off by
// hand: 022 gives 0644.
bool giveNewFileMode(int fd) { return ::fchmod(fd, 0666 & ~currentUmask()) == 0; }

bool nameUnseen(int fd, const std::string& temporary, const std::filesystem::path& path) {
    if (temporary.empty()) return linkUnnamed(fd, path.string());
    // link() fails on a taken name where rename() would replace it. The hidden name remains as a
    // second one until dropUnseen.
    return ::link(temporary.c_str(), path.c_str()) == 0;
}

void dropUnseen(int fd, const std::string& temporary) {
    // Lets the caller clear up first and still read why an earlier step failed.
    const int error = errno;
    ::close(fd);
    if (!temporary.empty()) ::unlink(temporary.c_str());
    errno = error;
}

}  // namespace quorevan::files
