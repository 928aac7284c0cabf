/*
 * Gathers output in a temporary file and delivers it to its destination only at commit, so a
 * failure while writing leaves the destination as it was. For Way::replace the temporary lies in
 * the target's folder and is moved over the target; the other ways use a spool file whose bytes
 * are copied out. The first error stays in error_, which stops later writes and the delivery.
 * commit and the destructor both end in discard, which closes the descriptor and removes a
 * temporary still named.
 */
#include "hosts/common/files/StagedFile.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "hosts/common/files/Io.hpp"
#include "hosts/common/files/windows/Wide.hpp"

namespace quorevan::files {

namespace {

namespace fs = std::filesystem;
using windows::failed;
using windows::fromUtf8;
using windows::longName;

// u8string gives UTF-8 whatever the code page, where string() would convert to the narrow
// encoding; fromUtf8 turns it back into the same path.
std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

namespace windows {

// Returns a descriptor the caller must close, with the file's name in name, or -1 with errno set
// and name unchanged. CREATE_NEW makes the check for a taken name and the creation one step, so no
// existing file is opened.
int openTemporaryIn(const fs::path& folder, std::string& name) {
    static std::mt19937_64 random{std::random_device{}()};
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string leaf = ".quorevan-";
        // sizeof counts the closing zero too, so 37 - 1 gives indexes 0 to 35, one for each letter
        // and digit.
        for (int i = 0; i < 12; ++i) leaf += letters[random() % (sizeof letters - 1)];
        const fs::path path = folder / leaf;
        const HANDLE file =
            ::CreateFileW(longName(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                          FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            // Only a taken name is worth another try; other errors would most likely meet the next
            // name as well.
            if (::GetLastError() == ERROR_FILE_EXISTS) continue;
            failed();
            return -1;
        }
        // On success the descriptor owns the handle, and closing the descriptor closes both; on
        // failure the handle is still ours to close.
        const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_BINARY);
        if (fd < 0) {
            ::CloseHandle(file);
            ::DeleteFileW(longName(path).c_str());
            errno = EMFILE;
            return -1;
        }
        name = utf8(path);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// Puts the finished temporary in place of `target`: over it, keeping the old file's
// attributes and access, or as a new name; on the disk before the call returns.
bool moveInPlace(const std::string& temporary, const fs::path& target, bool exists) {
    const std::wstring from = longName(fromUtf8(temporary));
    const std::wstring to = longName(target);
    // What the player set on the old file stays: ReplaceFileW keeps it, a move (and Wine's
    // ReplaceFileW) would not.
    constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    // Read before the replacement, since afterwards the name belongs to the new file.
    const DWORD before = exists ? ::GetFileAttributesW(to.c_str()) : INVALID_FILE_ATTRIBUTES;
    const bool replaced = exists && ::ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                                   nullptr, nullptr) != 0;
    // Serves both a new name and an old file that ReplaceFileW could not replace.
    if (!replaced && ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        return failed();
    }
    // Only the kept bits are put back. If the old file had 0x22 (hidden, archive) and the new one
    // has 0x20, the hidden bit differs and 0x22 is set. A failure here is not reported, as the
    // contents are already in place.
    if (before != INVALID_FILE_ATTRIBUTES && (before & kept) != 0) {
        const DWORD now = ::GetFileAttributesW(to.c_str());
        if (now != INVALID_FILE_ATTRIBUTES && (now & kept) != (before & kept)) {
            ::SetFileAttributesW(to.c_str(), (now & ~kept) | (before & kept));
        }
    }
    return true;
}

}  // namespace windows

std::variant<std::unique_ptr<StagedFile>, std::string> StagedFile::open(const Destination& where) {
    std::unique_ptr<StagedFile> file(new StagedFile(where));
    if (where.way != Way::replace) {
        std::string why;
        file->fd_ = openSpool(why);
        if (file->fd_ < 0) return why;
        return file;
    }
    std::string temporary;
    // In the target's own folder, so that the final move is normally a rename within one volume.
    file->fd_ = windows::openTemporaryIn(where.path.parent_path(), temporary);
    if (file->fd_ < 0) return std::string(std::strerror(errno));
    // Registered right after creation, so that a console event can delete the file while it is
    // being written.
    file->remembered_ = NamedTemporary(temporary);
    file->temporary_ = std::move(temporary);
    return file;
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::write(std::string_view bytes) {
    if (error_ != 0 || fd_ < 0) return;
    if (!writeAll(fd_, bytes)) error_ = errno;
}

void StagedFile::writeThrough(const std::function<bool(std::FILE*)>& writer) {
    if (error_ != 0 || fd_ < 0) return;
    // fclose closes the descriptor under the stream, so the stream gets a copy and fd_ stays open.
    // Both share one file position, so later writes go on where the stream ended.
    const int copy = ::_dup(fd_);
    std::FILE* stream = copy < 0 ? nullptr : ::_fdopen(copy, "wb");
    if (stream == nullptr) {
        error_ = errno;
        if (copy >= 0) ::_close(copy);
        return;
    }
    // Cleared so that an old errno is not taken for the writer's; a writer that fails without
    // setting one is reported as EIO.
    errno = 0;
    const bool written = writer(stream);
    // Flushed before the close, so that an error in writing the last buffered bytes is seen; it
    // takes precedence over the writer's own result.
    const int flushError = std::fflush(stream) != 0 ? errno : 0;
    const int writeError = errno;
    std::fclose(stream);
    if (flushError != 0) {
        error_ = flushError;
    } else if (!written) {
        error_ = writeError != 0 ? writeError : EIO;
    }
}

std::optional<std::string> StagedFile::failure() const {
    if (error_ == 0) return std::nullopt;
    return std::string(std::strerror(error_));
}

bool StagedFile::copyOut(int to) {
    // Writing left the position at the end, where copyAll would find nothing to read.
    if (::_lseeki64(fd_, 0, SEEK_SET) != 0) {
        error_ = errno;
        return false;
    }
    if (!copyAll(fd_, to)) {
        error_ = errno;
        return false;
    }
    return true;
}

// Works once: discard leaves fd_ negative, so a second call gets "already closed". An error from
// an earlier write skips the delivery and is returned here.
std::optional<std::string> StagedFile::commit(bool durable) {
    if (fd_ < 0) return std::string("already closed");
    if (error_ == 0) putInPlace(durable);
    const int error = error_;
    discard();
    if (error != 0) return std::string(std::strerror(error));
    return std::nullopt;
}

void StagedFile::putInPlace(bool durable) {
    switch (where_.way) {
        case Way::descriptor: copyOut(where_.descriptor); return;
        case Way::stream:
        case Way::inPlace: {
            // Never created here: only what is there is written.
            const int to = ::_wopen(longName(where_.path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
            if (to < 0) {
                error_ = errno;
                return;
            }
            const bool plain = ::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(to))) == FILE_TYPE_DISK;
            // Emptied first, or a shorter text would leave the old tail: 4 bytes over 10 would
            // keep the last 6. Pipes and devices have no length to cut, so they skip this and the
            // _commit.
            if (plain && ::_chsize_s(to, 0) != 0) error_ = errno;
            if (error_ == 0 && copyOut(to) && durable && plain && ::_commit(to) != 0) error_ = errno;
            // Closed whatever happened before, but its error counts only if there was none
            // earlier.
            if (::_close(to) != 0 && error_ == 0) error_ = errno;
            return;
        }
        case Way::replace: break;
    }
    // Flushed before the move, so that a durable commit does not give the target's name to bytes
    // still in memory.
    if (!settle(fd_, durable)) return;
    // Windows moves no file that is open without sharing its deletion: closed first.
    ::_close(fd_);
    // Negative, so that discard does not close the descriptor a second time.
    fd_ = -2;
    // The move and forgetting the temporary go together: no console event comes between them.
    const HeldSignals held;
    // On failure temporary_ keeps its name, and the discard in commit deletes the file. On success
    // forget takes the lock that held already has, which works because the mutex is recursive.
    if (!windows::moveInPlace(temporary_, where_.path, where_.exists)) {
        error_ = errno;
        return;
    }
    temporary_.clear();
    remembered_.forget();
}

// On the disk if asked; the attributes and access of the old file come with ReplaceFileW.
bool StagedFile::settle(int fd, bool durable) {
    if (durable && ::_commit(fd) != 0) {
        error_ = errno;
        return false;
    }
    return true;
}

// Nothing to do: open has already given the temporary its name.
void StagedFile::nameTemporary() {}

// Can be called repeatedly, as each step leaves nothing for the next call. The descriptor is
// closed before the delete, so the name goes at once unless another handle is open, and the slot
// is freed last, so a console event until then still finds the file.
void StagedFile::discard() {
    if (fd_ >= 0) ::_close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::DeleteFileW(longName(fromUtf8(temporary_)).c_str());
    temporary_.clear();
    remembered_.forget();
}

}  // namespace quorevan::files
