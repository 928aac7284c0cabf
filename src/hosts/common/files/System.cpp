#include "hosts/common/files/System.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorevan::files {

std::filesystem::path pathFromUtf8(std::string_view name) { return std::filesystem::path(name); }

int openToRead(const std::filesystem::path& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); }

std::ptrdiff_t readSome(int fd, char* into, std::size_t size) { return ::read(fd, into, size); }

std::ptrdiff_t writeSome(int fd, const char* from, std::size_t size) { return ::write(fd, from, size); }

bool resize(int fd, std::uint64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)) == 0; }

bool makeFolder(const std::filesystem::path& folder) { return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST; }

bool nameTaken(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

bool removeName(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0; }

std::vector<std::string> plainFilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return names;
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return names;
    }
    while (const dirent* found = ::readdir(listing)) {
        struct stat st {};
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

std::optional<std::string> lockFolder(const std::filesystem::path& folder, FolderLock& lock) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return "cannot open the folder '" + folder.string() + "': " + std::strerror(errno);
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        return "cannot lock the folder '" + folder.string() + "': " + std::strerror(error);
    }
    lock.handle = fd;
    return std::nullopt;
}

void unlockFolder(FolderLock& lock) {
    // Closing the folder lets go of its lock.
    if (lock.handle >= 0) ::close(static_cast<int>(lock.handle));
    lock.handle = -1;
}

}  // namespace quorevan::files
