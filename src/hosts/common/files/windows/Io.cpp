/*
 * Moves whole runs of bytes between descriptors and makes spool files. copyAll reads in chunks and
 * hands each one to writeAll, so short writes are dealt with in one place. openSpool takes a
 * temporary from windows::openTemporaryIn and marks it for deletion, so the returned descriptor is
 * what keeps its bytes alive.
 */
#include "hosts/common/files/Io.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "hosts/common/files/System.hpp"
#include "hosts/common/files/windows/Wide.hpp"

namespace quorevan::files {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // writeSome may take less than it is given: if 4096 of 10000 bytes go out, the next round
        // starts at byte 4096 with 5904 left.
        const std::ptrdiff_t put = writeSome(fd, bytes.data(), bytes.size());
        if (put < 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

bool copyAll(int from, int to) {
    std::array<char, 64 * 1024> chunk;
    for (;;) {
        const std::ptrdiff_t got = readSome(from, chunk.data(), chunk.size());
        if (got < 0) return false;
        if (got == 0) return true;
        if (!writeAll(to, std::string_view(chunk.data(), static_cast<std::size_t>(got)))) return false;
    }
}

// Windows has no unnamed files.
bool linkUnnamed(int, const std::string&) {
    errno = ENOSYS;
    return false;
}

int openSpool(std::string& why) {
    std::wstring folder(MAX_PATH + 1, L'\0');
    const DWORD length = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    // A result above the buffer's size is the size Windows would need, not a length it wrote.
    if (length == 0 || length > folder.size()) {
        why = "cannot make a spool file: no folder for temporary files";
        return -1;
    }
    folder.resize(length);
    std::string name;
    const int fd = windows::openTemporaryIn(std::filesystem::path(folder), name);
    if (fd < 0) {
        why = "cannot make a spool file in " + std::filesystem::path(folder).string() + ": " + std::strerror(errno);
        return -1;
    }
    // No one sees it from now on; it goes when it is closed.
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    FILE_DISPOSITION_INFO gone{TRUE};
    if (::SetFileInformationByHandle(handle, FileDispositionInfo, &gone, sizeof gone) == 0) {
        ::DeleteFileW(windows::longName(windows::fromUtf8(name)).c_str());
    }
    return fd;
}

}  // namespace quorevan::files
