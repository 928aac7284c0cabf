/*
 * Writes whole files and reads small ones on Windows. Replacing goes from locate() to a StagedFile
 * and its commit, so the old file stays until the new bytes are complete. createNew() instead
 * fills a temporary in the target folder and moves it to the first free name, which keeps
 * half-written files from appearing under a final name. Failures come back as text, or in the
 * result's fields when reading.
 */
#include "hosts/common/files/Files.hpp"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "hosts/common/files/Io.hpp"
#include "hosts/common/files/System.hpp"
#include "hosts/common/files/windows/Wide.hpp"

namespace quorevan::files {

using windows::longName;

std::optional<std::string> replace(const std::filesystem::path& path, std::string_view contents) {
    const std::u8string name = path.u8string();
    auto located = locate(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
    if (const auto* why = std::get_if<std::string>(&located)) return *why;
    auto staged = StagedFile::open(std::get<Destination>(located));
    if (const auto* why = std::get_if<std::string>(&staged)) return *why;
    StagedFile& file = *std::get<std::unique_ptr<StagedFile>>(staged);
    // A failed write is not tested here: the StagedFile keeps the error and commit() returns it.
    file.write(contents);
    return file.commit(true);
}

std::optional<std::string> replaceFile(const std::filesystem::path& path, std::string_view contents) {
    if (auto why = replace(path, contents)) return "cannot write '" + path.string() + "': " + *why;
    return std::nullopt;
}

// Names are tried from nameFor(1) upwards: if the first two are taken, the file becomes
// nameFor(3).
std::variant<std::filesystem::path, std::string> createNew(const std::filesystem::path& folder,
                                                           const std::function<std::string(int)>& nameFor,
                                                           int mostNames,
                                                           const std::function<bool(std::FILE*)>& writer) {
    std::string temporary;
    int fd = windows::openTemporaryIn(folder, temporary);
    if (fd < 0) return std::string(std::strerror(errno));
    NamedTemporary remembered(temporary);
    const auto fail = [&](int error) {
        // The descriptor is closed before the delete, as Windows may refuse to delete an open
        // file; -1 marks it closed already.
        if (fd >= 0) ::_close(fd);
        ::DeleteFileW(longName(windows::fromUtf8(temporary)).c_str());
        return std::string(std::strerror(error));
    };
    // fclose() closes the descriptor under its stream, so the writer gets a copy and `fd` stays
    // ours to close.
    const int copy = ::_dup(fd);
    std::FILE* stream = copy < 0 ? nullptr : ::_fdopen(copy, "wb");
    if (stream == nullptr) {
        if (copy >= 0) ::_close(copy);
        return fail(errno);
    }
    errno = 0;
    const bool written = writer(stream);
    // Read before fclose() can change it; a writer that fails without setting errno is reported as
    // EIO.
    const int writeError = errno != 0 ? errno : EIO;
    // The last buffered bytes are written here, so a full disk may show only now.
    const bool flushed = std::fclose(stream) == 0;
    if (!written || !flushed) return fail(flushed ? writeError : errno);
    ::_close(fd);
    fd = -1;
    const std::wstring from = longName(windows::fromUtf8(temporary));
    for (int n = 1; n <= mostNames; ++n) {
        const std::filesystem::path path = folder / nameFor(n);
        // Without MOVEFILE_REPLACE_EXISTING a name that is taken stays as it is.
        if (::MoveFileExW(from.c_str(), longName(path).c_str(), MOVEFILE_WRITE_THROUGH) != 0) {
            // The temporary's name is gone, so there is nothing left to remove at a signal.
            remembered.forget();
            return path;
        }
        const DWORD error = ::GetLastError();
        // Only a taken name leads to the next number; another error would most likely meet each
        // name alike.
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return fail(windows::errnoFor(error));
    }
    return fail(EEXIST);
}

SmallFile readSmallFile(const std::filesystem::path& path, std::size_t limitBytes) {
    SmallFile file;
    const int fd = openToRead(path);
    if (fd < 0) {
        // A file in the place of a folder on its path: no such file either.
        if (errno == ENOENT || errno == ENOTDIR) {
            // Only `missing` is set, not `error`, so callers can tell an absent file from an
            // unreadable one.
            file.missing = true;
        } else {
            file.error = std::strerror(errno);
        }
        return file;
    }
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    // Refused before the first read, which could wait on the other end.
    if (::GetFileType(handle) == FILE_TYPE_PIPE) file.error = "it is a pipe, not a file";
    char block[16384];
    while (!file.error) {
        const std::ptrdiff_t n = readSome(fd, block, sizeof block);
        if (n < 0) {
            file.error = std::strerror(errno);
            break;
        }
        if (n == 0) break;
        // Checked before appending, so contents never exceed the limit. A file of exactly
        // `limitBytes` passes: at 65536, one more byte gives "longer than 64 KiB".
        if (file.contents.size() + static_cast<std::size_t>(n) > limitBytes) {
            file.tooLong = true;
            file.error = "longer than " + std::to_string(limitBytes / 1024) + " KiB";
            break;
        }
        file.contents.append(block, static_cast<std::size_t>(n));
    }
    ::_close(fd);
    // A partial read is not handed out as if it were the file.
    if (file.error) file.contents.clear();
    return file;
}

}  // namespace quorevan::files
