#include "hosts/common/files/Files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hosts/common/files/Io.hpp"

namespace quorevan::files {

std::optional<std::string> replace(const std::filesystem::path& path, std::string_view contents) {
    auto located = locate(path.string());
    if (const auto* why = std::get_if<std::string>(&located)) return *why;
    auto staged = StagedFile::open(std::get<Destination>(located));
    if (const auto* why = std::get_if<std::string>(&staged)) return *why;
    StagedFile& file = *std::get<std::unique_ptr<StagedFile>>(staged);
    file.write(contents);
    return file.commit(true);
}

std::optional<std::string> refusesWhole(const Destination& where) {
    if (where.way != Way::inPlace) return std::nullopt;
    return std::string("its folder is not writable, so it cannot be replaced whole; it is left as it is");
}

std::optional<std::string> replaceWhole(const std::filesystem::path& path, std::string_view contents) {
    auto located = locate(path.string());
    if (const auto* why = std::get_if<std::string>(&located)) return *why;
    const Destination& where = std::get<Destination>(located);
    if (auto why = refusesWhole(where)) return why;
    auto staged = StagedFile::open(where);
    if (const auto* why = std::get_if<std::string>(&staged)) return *why;
    StagedFile& file = *std::get<std::unique_ptr<StagedFile>>(staged);
    file.write(contents);
    return file.commit(true);
}

FolderLock::~FolderLock() {
    // Closing the folder lets go of its lock.
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> FolderLock::take(const std::filesystem::path& folder) {
    if (fd_ >= 0) return std::nullopt;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return "cannot open the folder '" + folder.string() + "': " + std::strerror(errno);
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        return "cannot lock the folder '" + folder.string() + "': " + std::strerror(error);
    }
    fd_ = fd;
    return std::nullopt;
}

std::optional<std::string> replaceFile(const std::filesystem::path& path, std::string_view contents) {
    if (auto why = replace(path, contents)) return "cannot write '" + path.string() + "': " + *why;
    return std::nullopt;
}

std::variant<std::filesystem::path, std::string> createNew(const std::filesystem::path& folder,
                                                           const std::function<std::string(int)>& nameFor,
                                                           int mostNames,
                                                           const std::function<bool(std::FILE*)>& writer) {
    std::string temporary;
    NamedTemporary remembered;
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return std::string(std::strerror(errno));
#endif
    if (fd < 0) {
        temporary = (folder / ".quorevan-XXXXXX").string();
        fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) return std::string(std::strerror(errno));
        remembered = NamedTemporary(temporary);
    }
    const auto fail = [&](int error) {
        ::close(fd);
        if (!temporary.empty()) ::unlink(temporary.c_str());
        return std::string(std::strerror(error));
    };
    const int copy = ::dup(fd);
    std::FILE* stream = copy < 0 ? nullptr : ::fdopen(copy, "wb");
    if (stream == nullptr) {
        if (copy >= 0) ::close(copy);
        return fail(errno);
    }
    errno = 0;
    const bool written = writer(stream);
    const int writeError = errno != 0 ? errno : EIO;
    const bool flushed = std::fclose(stream) == 0;
    if (!written || !flushed) return fail(flushed ? writeError : errno);
    if (::fchmod(fd, 0666 & ~currentUmask()) != 0) return fail(errno);
    for (int n = 1; n <= mostNames; ++n) {
        const std::filesystem::path path = folder / nameFor(n);
        const bool linked =
            temporary.empty() ? linkUnnamed(fd, path.string()) : ::link(temporary.c_str(), path.c_str()) == 0;
        if (linked) {
            ::close(fd);
            if (!temporary.empty()) ::unlink(temporary.c_str());
            return path;
        }
        if (errno != EEXIST) return fail(errno);
    }
    return fail(EEXIST);
}

SmallFile readSmallFile(const std::filesystem::path& path, std::size_t limitBytes) {
    SmallFile file;
    // Not blocking: a pipe with no writer would hold the program here.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // A file in the place of a folder on its path: no such file either.
        if (errno == ENOENT || errno == ENOTDIR) {
            file.missing = true;
        } else {
            file.error = std::strerror(errno);
        }
        return file;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        file.error = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        file.error = "it is a folder";
    } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        file.error = "it is a pipe, not a file";
    }
    char block[16384];
    while (!file.error) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0) {
            if (errno == EINTR) continue;
            file.error = std::strerror(errno);
            break;
        }
        if (n == 0) break;
        if (file.contents.size() + static_cast<std::size_t>(n) > limitBytes) {
            file.tooLong = true;
            file.error = tooLongFor(limitBytes);
            break;
        }
        file.contents.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (file.error) file.contents.clear();
    return file;
}

std::string tooLongFor(std::size_t limitBytes) {
    if (limitBytes % 1024 == 0) return "longer than " + std::to_string(limitBytes / 1024) + " KiB";
    return "longer than " + std::to_string(limitBytes) + " bytes";
}

std::optional<std::string> updateFile(const std::filesystem::path& path, std::size_t limitBytes, const Change& change) {
    FolderLock lock;
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    if (auto why = lock.take(folder)) return why;
    const SmallFile now = readSmallFile(path, limitBytes);
    std::string why;
    const std::optional<std::string> contents = change(now, why);
    if (!contents) return why;
    // The next start would refuse it whole, and never write it again.
    if (contents->size() > limitBytes) {
        return "it would be " + tooLongFor(limitBytes) + ", more than is read back; it is left as it is";
    }
    return replaceWhole(path, *contents);
}

}  // namespace quorevan::files
