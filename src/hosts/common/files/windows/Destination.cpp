/*
 * Works out what a name or descriptor stands for on Windows and whether two of them are the same
 * file. locate() opens the name without asking to read or write it, then sorts what it finds into
 * a new file, a stream, a file to replace, or a refusal given as text. The identity taken from the
 * open handle is what sameFileAs() compares, and ownFileAt() runs the program's own files through
 * locate() too, so both sides are resolved alike before they are compared.
 */
#include "hosts/common/files/Destination.hpp"

#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "hosts/common/files/windows/Wide.hpp"

namespace quorevan::files {

namespace {

namespace fs = std::filesystem;
using windows::errnoFor;
using windows::longName;

// Going through errno gives Windows errors the same wording as the C runtime's.
std::string reason(DWORD error) { return std::strerror(errnoFor(error)); }

// The file's volume and index stand for POSIX's device and inode: the same pair, the same file.
bool takeFile(Destination& where, HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(file, &info) == 0) return false;
    where.device = static_cast<dev_t>(info.dwVolumeSerialNumber);
    where.inode = static_cast<ino_t>((static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
    where.mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    return true;
}

// The path the open file really has, links and junctions followed.
std::optional<fs::path> finalPath(HANDLE file) {
    std::wstring name(MAX_PATH, L'\0');
    // When the buffer is too small the call returns the size needed, ending zero included, so the
    // second try fits. On success it returns the length without that zero, which is why `length <
    // name.size()` means done. A path that grew between the tries gives nothing.
    for (int tries = 0; tries < 2; ++tries) {
        const DWORD length =
            ::GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
        if (length == 0) return std::nullopt;
        if (length < name.size()) {
            name.resize(length);
            // The short form where it fits, as the name was given.
            if (name.starts_with(L"\\\\?\\UNC\\")) {
                // `\\?\UNC\server\share\a` becomes `\\server\share\a`.
                name = L"\\\\" + name.substr(8);
            } else if (name.starts_with(L"\\\\?\\") && name.size() < MAX_PATH - 12 + 4) {
                // The limit counts the four characters of the prefix: with MAX_PATH at 260 a
                // prefixed name under 252 is shortened, leaving at most 247. A longer one keeps
                // the prefix, which it needs to be opened.
                name = name.substr(4);
            }
            return fs::path(name);
        }
        name.resize(length);
    }
    return std::nullopt;
}

}  // namespace

// Nothing is taken off 0666 for a new file here.
mode_t currentUmask() { return 0; }

bool Destination::sameFileAs(const Destination& other) const {
    if (way == Way::descriptor && other.way == Way::descriptor && descriptor == other.descriptor) return true;
    // Two files that do not exist yet can only be matched by path. Empty paths name nothing, so
    // two of them do not match.
    if (!path.empty() && path == other.path) return true;
    // Device and inode mean something only for files that exist; this catches hard links, whose
    // paths differ.
    return exists && other.exists && device == other.device && inode == other.inode;
}

std::optional<std::string> ownFileAt(const Destination& where, const std::vector<OwnFile>& own) {
    for (const OwnFile& file : own) {
        if (file.folder) {
            std::error_code error;
            const fs::path real = fs::canonical(file.path, error);
            // Only the direct parent is compared: with `saves` as the folder, `saves\a` matches
            // and `saves\old\a` does not. A folder that does not exist matches nothing.
            if (!error && !where.path.empty() && fs::equivalent(where.path.parent_path(), real, error))
                return file.what;
            continue;
        }
        const std::u8string name = file.path.u8string();
        auto located = locate(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
        // An entry that locate() refuses is passed over.
        if (const auto* at = std::get_if<Destination>(&located); at != nullptr && where.sameFileAs(*at)) {
            return file.what;
        }
    }
    return std::nullopt;
}

Destination descriptorDestination(int fd) {
    Destination where;
    where.way = Way::descriptor;
    where.descriptor = fd;
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    // Only a disk file has an identity to compare; a console or pipe is known by its descriptor
    // number alone.
    if (handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) == FILE_TYPE_DISK)
        where.exists = takeFile(where, handle);
    return where;
}

std::variant<Destination, std::string> locate(std::string_view name) {
    if (name.empty()) return std::string("no file name");
    std::error_code error;
    // The program's names are UTF-8 whatever the code page: Windows gets them as UTF-16.
    const fs::path given(std::u8string(name.begin(), name.end()));
    const fs::path path = fs::absolute(given, error);
    if (error) return error.message();
    const std::wstring wide = longName(path);
    // Access 0 is enough to query the file, and full sharing avoids disturbing other users of it.
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened, and so not be told apart
    // from other failures.
    const HANDLE file = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD why = ::GetLastError();
        if (why == ERROR_PATH_NOT_FOUND || why == ERROR_INVALID_NAME || why == ERROR_DIRECTORY) {
            return std::string("no such folder");
        }
        // Only a missing last part of the path can mean a new file; a sharing or access error is
        // reported as it is.
        if (why != ERROR_FILE_NOT_FOUND) return reason(why);
        // A new file: its folder must be there.
        const DWORD folder = ::GetFileAttributesW(longName(path.parent_path()).c_str());
        if (folder == INVALID_FILE_ATTRIBUTES || (folder & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return std::string("no such folder");
        }
        Destination where;
        where.path = path;
        where.mode = 0666;
        return where;
    }
    Destination where;
    where.path = path;
    const DWORD type = ::GetFileType(file);
    if (type != FILE_TYPE_DISK) {
        // NUL, CON, a named pipe: written as it stands.
        ::CloseHandle(file);
        where.way = Way::stream;
        return where;
    }
    FILE_BASIC_INFO basic{};
    const bool known = ::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) != 0;
    if (known && (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(file);
        return std::string("it is a folder");
    }
    // With links resolved, the replacement lands on the file itself and not on the link. If the
    // real path cannot be had, the absolute one stands.
    if (auto real = finalPath(file)) where.path = *real;
    takeFile(where, file);
    ::CloseHandle(file);
    where.exists = true;
    // A read-only file stays as it is: never replaced, never written.
    if (known && (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) return std::string(std::strerror(EACCES));
    where.way = Way::replace;
    return where;
}

}  // namespace quorevan::files
