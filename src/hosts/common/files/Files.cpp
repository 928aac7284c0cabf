#include "hosts/common/files/Files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace quorevan::files {

namespace {

std::string failure(const std::filesystem::path& path, const char* what, int error) {
    return std::string("cannot ") + what + " '" + path.string() + "': " + std::strerror(error);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::optional<std::string> replaceFile(const std::filesystem::path& path, std::string_view contents) {
    std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return failure(path, "write", errno);
    if (!writeAll(fd, contents) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(name.data());
        return failure(path, "write", error);
    }
    if (::close(fd) != 0 || ::rename(name.data(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(name.data());
        return failure(path, "write", error);
    }
    return std::nullopt;
}

SmallFile readSmallFile(const std::filesystem::path& path, std::size_t limitBytes) {
    SmallFile file;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            file.missing = true;
        } else {
            file.error = failure(path, "read", errno);
        }
        return file;
    }
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0) {
            if (errno == EINTR) continue;
            file.error = failure(path, "read", errno);
            break;
        }
        if (n == 0) break;
        if (file.contents.size() + static_cast<std::size_t>(n) > limitBytes) {
            file.error = "'" + path.string() + "' is longer than " + std::to_string(limitBytes) + " bytes";
            break;
        }
        file.contents.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (file.error) file.contents.clear();
    return file;
}

}  // namespace quorevan::files
