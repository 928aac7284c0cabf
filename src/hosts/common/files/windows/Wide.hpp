#pragma once

#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>

// What the Windows side of the files room shares: names as Windows takes them, its errors as
// errno's.
namespace quorevan::files::windows {

// A name as Windows' own calls take it: UTF-16, and past the old 260-character limit through
// the \\?\ form (a full path only, whose folders it does not resolve, so only where needed:
// device names such as NUL keep their meaning in the short form).
inline std::wstring longName(const std::filesystem::path& path) {
    std::wstring name = path.wstring();
    for (wchar_t& c : name) {
        if (c == L'/') c = L'\\';
    }
    if (name.size() < MAX_PATH - 12 || name.starts_with(L"\\\\")) return name;
    if (name.size() > 2 && name[1] == L':') return L"\\\\?\\" + name;
    return name;
}

// The error of Windows' last call, as errno would have said it.
inline int errnoFor(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EACCES;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA: return EPIPE;
        default: return EIO;
    }
}

// Sets errno from Windows' last error, for a false to be returned.
inline bool failed() {
    errno = errnoFor(::GetLastError());
    return false;
}

// A new hidden file in `folder` under a name no one has, open for writing as a descriptor; -1
// with errno set. Its name, in UTF-8, in `name`.
int openTemporaryIn(const std::filesystem::path& folder, std::string& name);

// Puts the finished temporary in place of `target`: over it (keeping the old file's attributes
// and access where it `exists`), or as a new name; on the disk before the call returns.
bool moveInPlace(const std::string& temporary, const std::filesystem::path& target, bool exists);

inline std::filesystem::path fromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace quorevan::files::windows
