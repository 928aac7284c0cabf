#include "hosts/common/files/System.hpp"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "hosts/common/files/windows/Wide.hpp"

namespace quorevan::files {

using windows::failed;
using windows::longName;

std::filesystem::path pathFromUtf8(std::string_view name) { return windows::fromUtf8(name); }

int openToRead(const std::filesystem::path& path) {
    return ::_wopen(longName(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int openToWrite(const std::filesystem::path& path, bool create) {
    return ::_wopen(longName(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT | (create ? _O_CREAT : 0),
                    _S_IREAD | _S_IWRITE);
}

int duplicate(int fd) { return ::_dup(fd); }

bool rewind(int fd) { return ::_lseeki64(fd, 0, SEEK_SET) == 0; }

// Windows' locks bar every other handle from the bytes they cover, ours too: the lock is on the
// last byte a file could have, which no write reaches.
bool lockNow(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    OVERLAPPED last{};
    last.Offset = MAXDWORD - 1;
    last.OffsetHigh = MAXDWORD;
    if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &last) != 0) return true;
    if (::GetLastError() == ERROR_LOCK_VIOLATION || ::GetLastError() == ERROR_IO_PENDING) {
        errno = EWOULDBLOCK;
        return false;
    }
    return failed();
}

bool resize(int fd, std::uint64_t size) {
    const errno_t error = ::_chsize_s(fd, static_cast<long long>(size));
    if (error != 0) errno = error;
    return error == 0;
}

bool makeFolder(const std::filesystem::path& folder) {
    // The folder inherits its parent's access, which in the player's profile is the player's.
    if (::CreateDirectoryW(longName(folder).c_str(), nullptr) != 0) return true;
    if (::GetLastError() == ERROR_ALREADY_EXISTS) return true;
    return failed();
}

bool nameTaken(const std::filesystem::path& path) {
    if (::GetFileAttributesW(longName(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool removeName(const std::filesystem::path& path) { return ::DeleteFileW(longName(path).c_str()) != 0 || failed(); }

namespace {

// A folder itself, not a link or junction to one.
bool plainFolder(const std::wstring& folder) {
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool plainFile(DWORD attributes) {
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace

std::vector<std::string> plainFilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    const std::wstring wide = longName(folder);
    if (!plainFolder(wide)) return names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((wide + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (plainFile(found.dwFileAttributes)) {
            const std::u8string name = std::filesystem::path(found.cFileName).u8string();
            names.emplace_back(name.begin(), name.end());
        }
    } while (::FindNextFileW(search, &found) != 0);
    ::FindClose(search);
    return names;
}

// Every file in the player's own folders is the player's: what Windows lets us delete is ours.
void removeOwnPlainFile(const std::filesystem::path& folder, const std::string& leaf) {
    const std::wstring wide = longName(folder);
    if (!plainFolder(wide)) return;
    const std::wstring file = longName(folder / windows::fromUtf8(leaf));
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && plainFile(attributes)) ::DeleteFileW(file.c_str());
}

std::optional<std::string> lockFolder(const std::filesystem::path& folder, int& fd) {
    // A folder cannot be locked itself: a lock file in it stands for it, locked whole.
    const std::filesystem::path name = folder / "lock";
    const HANDLE file = ::CreateFileW(longName(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        failed();
        return "cannot open the folder '" + nameOf(folder) + "': " + std::strerror(errno);
    }
    OVERLAPPED whole{};
    if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) == 0) {
        failed();
        ::CloseHandle(file);
        return "cannot lock the folder '" + nameOf(folder) + "': " + std::strerror(errno);
    }
    const int opened = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_BINARY);
    if (opened < 0) {
        ::CloseHandle(file);
        return "cannot lock the folder '" + nameOf(folder) + "': too many open files";
    }
    fd = opened;
    return std::nullopt;
}

std::string nameOf(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void closeFile(int fd) { ::_close(fd); }

// Windows' pipes never wait to be opened.
int openToReadNow(const std::filesystem::path& path) { return openToRead(path); }

std::optional<Kind> kindOf(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return std::nullopt;
    }
    switch (::GetFileType(handle)) {
        case FILE_TYPE_PIPE: return Kind::pipe;
        case FILE_TYPE_DISK: {
            BY_HANDLE_FILE_INFORMATION info{};
            if (::GetFileInformationByHandle(handle, &info) == 0) return Kind::file;
            return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::folder : Kind::file;
        }
        default: return Kind::other;
    }
}

std::FILE* streamOf(int fd) {
    const int copy = ::_dup(fd);
    std::FILE* stream = copy < 0 ? nullptr : ::_fdopen(copy, "wb");
    if (stream == nullptr && copy >= 0) {
        const int error = errno;
        ::_close(copy);
        errno = error;
    }
    return stream;
}

// Windows has no unnamed files: always a hidden name.
int openUnseen(const std::filesystem::path& folder, std::string& temporary) {
    return windows::openTemporaryIn(folder, temporary);
}

// A new file takes its folder's access.
bool giveNewFileMode(int) { return true; }

// Renamed while open (it was opened sharing its deletion); without MOVEFILE_REPLACE_EXISTING a
// name that is taken stays as it is.
bool nameUnseen(int, const std::string& temporary, const std::filesystem::path& path) {
    return ::MoveFileExW(longName(windows::fromUtf8(temporary)).c_str(), longName(path).c_str(),
                         MOVEFILE_WRITE_THROUGH) != 0 ||
           failed();
}

void dropUnseen(int fd, const std::string& temporary) {
    const int error = errno;
    ::_close(fd);
    // Gone already once it has its name.
    if (!temporary.empty()) ::DeleteFileW(longName(windows::fromUtf8(temporary)).c_str());
    errno = error;
}

}  // namespace quorevan::files
