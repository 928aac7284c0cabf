#include "hosts/common/files/Destination.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace quorevan::files {

namespace {

namespace fs = std::filesystem;

// As the kernel allows in one path.
constexpr int mostLinks = 40;
constexpr long procSuperMagic = 0x9fa0;

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A descriptor of ours named through /proc: the folder is /proc/PID/fd (or a thread's
// /proc/PID/task/TID/fd) with PID ours, the leaf its number.
std::optional<int> ownDescriptor(std::string_view folder, std::string_view leaf) {
    if (!allDigits(leaf) || leaf.size() > 9) return std::nullopt;
    constexpr std::string_view proc = "/proc/";
    if (!folder.starts_with(proc)) return std::nullopt;
    folder.remove_prefix(proc.size());
    const std::string pid = std::to_string(::getpid());
    if (!folder.starts_with(pid)) return std::nullopt;
    folder.remove_prefix(pid.size());
    constexpr std::string_view task = "/task/";
    if (folder.starts_with(task)) {
        folder.remove_prefix(task.size());
        const std::size_t slash = folder.find('/');
        if (slash == std::string_view::npos || !allDigits(folder.substr(0, slash))) return std::nullopt;
        folder.remove_prefix(slash);
    }
    if (folder != "/fd") return std::nullopt;
    return std::stoi(std::string(leaf));
}

std::optional<std::string> realFolder(const fs::path& folder, std::string& why) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
    if (real == nullptr) {
        why = errno == ENOENT || errno == ENOTDIR ? std::string("no such folder") : std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    if (::stat(real.get(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = "no such folder";
        return std::nullopt;
    }
    return std::string(real.get());
}

bool writable(const std::string& path, int how) { return ::faccessat(AT_FDCWD, path.c_str(), how, AT_EACCESS) == 0; }

bool onProc(const std::string& folder) {
    struct statfs fsInfo {};
    return ::statfs(folder.c_str(), &fsInfo) == 0 && static_cast<long>(fsInfo.f_type) == procSuperMagic;
}

void takeFile(Destination& where, const struct stat& st) {
    where.exists = S_ISREG(st.st_mode);
    where.device = st.st_dev;
    where.inode = st.st_ino;
    where.owner = st.st_uid;
    where.group = st.st_gid;
    where.mode = st.st_mode & 07777;
}

}  // namespace

mode_t currentUmask() {
    // Read, not set and put back: another thread may be making a file meanwhile.
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr) {
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        }
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

bool Destination::sameFileAs(const Destination& other) const {
    if (way == Way::descriptor && other.way == Way::descriptor && descriptor == other.descriptor) return true;
    if (!path.empty() && path == other.path) return true;
    return exists && other.exists && device == other.device && inode == other.inode;
}

std::optional<std::string> ownFileAt(const Destination& where, const std::vector<OwnFile>& own) {
    for (const OwnFile& file : own) {
        if (file.folder) {
            std::string why;
            const auto real = realFolder(file.path, why);
            if (real && !where.path.empty() && where.path.parent_path() == fs::path(*real)) return file.what;
            continue;
        }
        auto located = locate(file.path.string());
        if (const auto* at = std::get_if<Destination>(&located); at != nullptr && where.sameFileAs(*at))
            return file.what;
    }
    return std::nullopt;
}

Destination descriptorDestination(int fd) {
    Destination where;
    where.way = Way::descriptor;
    where.descriptor = fd;
    struct stat st {};
    if (::fstat(fd, &st) == 0) takeFile(where, st);
    return where;
}

std::variant<Destination, std::string> locate(std::string_view name) {
    if (name.empty()) return std::string("no file name");
    std::error_code error;
    fs::path path = fs::absolute(fs::path(name), error);
    if (error) return error.message();
    std::string why;
    for (int hop = 0; hop <= mostLinks; ++hop) {
        const std::string leaf = path.filename().string();
        if (leaf.empty() || leaf == "." || leaf == "..") {
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0) {
                return S_ISDIR(st.st_mode) ? std::string("it is a folder") : std::string(std::strerror(ENOTDIR));
            }
            return errno == ENOENT ? std::string("no such folder") : std::string(std::strerror(errno));
        }
        const auto folder = realFolder(path.parent_path(), why);
        if (!folder) return why;
        if (const auto fd = ownDescriptor(*folder, leaf)) {
            if (::fcntl(*fd, F_GETFD) == -1) return std::string(std::strerror(EBADF));
            return descriptorDestination(*fd);
        }
        const std::string full = (fs::path(*folder) / leaf).string();
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0) {
            if (errno != ENOENT) return std::string(std::strerror(errno));
            // A new file: its folder must take it.
            if (!writable(*folder, W_OK | X_OK)) return std::string(std::strerror(errno));
            Destination where;
            where.path = full;
            where.owner = ::geteuid();
            where.group = ::getegid();
            where.mode = 0666 & ~currentUmask();
            return where;
        }
        if (S_ISLNK(st.st_mode)) {
            if (onProc(*folder)) {
                // Another of /proc's links (another program's descriptor): opened as it stands.
                struct stat to {};
                if (::stat(full.c_str(), &to) != 0) return std::string(std::strerror(errno));
                if (S_ISDIR(to.st_mode)) return std::string("it is a folder");
                if (!writable(full, W_OK)) return std::string(std::strerror(errno));
                Destination where;
                where.way = Way::stream;
                where.path = full;
                takeFile(where, to);
                return where;
            }
            std::string target(PATH_MAX, '\0');
            const ssize_t length = ::readlink(full.c_str(), target.data(), target.size());
            if (length < 0) return std::string(std::strerror(errno));
            target.resize(static_cast<std::size_t>(length));
            const fs::path to(target);
            path = to.is_absolute() ? to : fs::path(*folder) / to;
            continue;
        }
        if (S_ISDIR(st.st_mode)) return std::string("it is a folder");
        if (!writable(full, W_OK)) return std::string(std::strerror(errno));
        Destination where;
        where.path = full;
        takeFile(where, st);
        if (!S_ISREG(st.st_mode)) {
            where.way = Way::stream;
            return where;
        }
        // Renamed over, another's file would become ours: it is written where it is, as it is
        // when its folder is closed to us (or is sticky and not ours).
        const uid_t me = ::geteuid();
        const bool ours = me == 0 || st.st_uid == me;
        where.way = ours && writable(*folder, W_OK | X_OK) ? Way::replace : Way::inPlace;
        return where;
    }
    return std::string(std::strerror(ELOOP));
}

}  // namespace quorevan::files
