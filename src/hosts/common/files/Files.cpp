#include "hosts/common/files/Files.hpp"

#include <cerrno>
#include <cstring>

#include "hosts/common/files/System.hpp"

namespace quorevan::files {

std::optional<std::string> replace(const std::filesystem::path& path, std::string_view contents) {
    auto located = locate(nameOf(path));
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
    auto located = locate(nameOf(path));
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
    // Closing it lets go of the lock.
    if (fd_ >= 0) closeFile(fd_);
}

std::optional<std::string> FolderLock::take(const std::filesystem::path& folder) {
    if (fd_ >= 0) return std::nullopt;
    return lockFolder(folder, fd_);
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
    const int fd = openUnseen(folder, temporary);
    if (fd < 0) return std::string(std::strerror(errno));
    if (!temporary.empty()) remembered = NamedTemporary(temporary);
    const auto fail = [&](int error) {
        dropUnseen(fd, temporary);
        return std::string(std::strerror(error));
    };
    std::FILE* stream = streamOf(fd);
    if (stream == nullptr) return fail(errno);
    errno = 0;
    const bool written = writer(stream);
    const int writeError = errno != 0 ? errno : EIO;
    const bool flushed = std::fclose(stream) == 0;
    if (!written || !flushed) return fail(flushed ? writeError : errno);
    if (!giveNewFileMode(fd)) return fail(errno);
    for (int n = 1; n <= mostNames; ++n) {
        const std::filesystem::path path = folder / nameFor(n);
        if (nameUnseen(fd, temporary, path)) {
            dropUnseen(fd, temporary);
            return path;
        }
        if (errno != EEXIST) return fail(errno);
    }
    return fail(EEXIST);
}

SmallFile readSmallFile(const std::filesystem::path& path, std::size_t limitBytes) {
    SmallFile file;
    // Not blocking: a pipe with no writer would hold the program here.
    const int fd = openToReadNow(path);
    if (fd < 0) {
        // A file in the place of a folder on its path: no such file either.
        if (errno == ENOENT || errno == ENOTDIR) {
            file.missing = true;
        } else {
            file.error = std::strerror(errno);
        }
        return file;
    }
    const auto kind = kindOf(fd);
    if (!kind) {
        file.error = std::strerror(errno);
    } else if (*kind == Kind::folder) {
        file.error = "it is a folder";
    } else if (*kind == Kind::pipe) {
        file.error = "it is a pipe, not a file";
    }
    char block[16384];
    while (!file.error) {
        const std::ptrdiff_t n = readSome(fd, block, sizeof block);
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
    closeFile(fd);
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
