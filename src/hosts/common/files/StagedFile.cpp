#include "hosts/common/files/StagedFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "hosts/common/files/Io.hpp"

namespace quorevan::files {

namespace {

namespace fs = std::filesystem;

// Whether an open() with O_TMPFILE failed because the file system (or the kernel) has none,
// rather than for a reason that would stop a named file too.
bool noUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// A hidden name in `folder` that is free now.
std::string freshName(const fs::path& folder) {
    static std::mt19937_64 random{std::random_device{}()};
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string leaf = ".quorevan-";
    for (int i = 0; i < 12; ++i) leaf += letters[random() % (sizeof letters - 1)];
    return (folder / leaf).string();
}

}  // namespace

std::variant<std::unique_ptr<StagedFile>, std::string> StagedFile::open(const Destination& where) {
    std::unique_ptr<StagedFile> file(new StagedFile(where));
    if (where.way != Way::replace) {
        std::string why;
        file->fd_ = openSpool(why);
        if (file->fd_ < 0) return why;
        return file;
    }
    const fs::path folder = where.path.parent_path();
#ifdef O_TMPFILE
    file->fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (file->fd_ >= 0) {
        file->unnamed_ = true;
        return file;
    }
    if (!noUnnamedFiles(errno)) return std::string(std::strerror(errno));
#endif
    std::string temporary = (folder / ".quorevan-XXXXXX").string();
    file->fd_ = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (file->fd_ < 0) return std::string(std::strerror(errno));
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
    const int copy = ::dup(fd_);
    std::FILE* stream = copy < 0 ? nullptr : ::fdopen(copy, "wb");
    if (stream == nullptr) {
        error_ = errno;
        if (copy >= 0) ::close(copy);
        return;
    }
    errno = 0;
    const bool written = writer(stream);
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
    if (::lseek(fd_, 0, SEEK_SET) != 0) {
        error_ = errno;
        return false;
    }
    if (!copyAll(fd_, to)) {
        error_ = errno;
        return false;
    }
    return true;
}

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
            const int to = ::open(where_.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (to < 0) {
                error_ = errno;
                return;
            }
            struct stat st {};
            const bool plain = ::fstat(to, &st) == 0 && S_ISREG(st.st_mode);
            if (plain && ::ftruncate(to, 0) != 0) error_ = errno;
            if (error_ == 0 && copyOut(to) && durable && plain && ::fsync(to) != 0) error_ = errno;
            if (::close(to) != 0 && error_ == 0) error_ = errno;
            return;
        }
        case Way::replace: break;
    }
    if (!settle(fd_, durable)) return;
    const std::string target = where_.path.string();
    // The link and the rename go together: no signal comes between them.
    const HeldSignals held;
    if (unnamed_ && !where_.exists && linkUnnamed(fd_, target)) return;
    if (unnamed_ && !where_.exists && errno != EEXIST && errno != EPERM && errno != ENOENT) {
        error_ = errno;
        return;
    }
    if (unnamed_) nameTemporary();
    if (error_ != 0) return;
    if (::rename(temporary_.c_str(), target.c_str()) != 0) {
        error_ = errno;
        return;
    }
    temporary_.clear();
    remembered_.forget();
}

// The old file's mode and owner, and on the disk if asked.
bool StagedFile::settle(int fd, bool durable) {
    if (::fchmod(fd, where_.mode) != 0) {
        error_ = errno;
        return false;
    }
    // Only root can give the file back to another, and a group we are not in is not ours to
    // give: what cannot be kept stays ours.
    if (where_.exists && (where_.owner != ::geteuid() || where_.group != ::getegid())) {
        if (::fchown(fd, where_.owner, where_.group) != 0 && ::fchown(fd, static_cast<uid_t>(-1), where_.group) != 0) {
            errno = 0;
        }
    }
    if (durable && ::fsync(fd) != 0) {
        error_ = errno;
        return false;
    }
    return true;
}

// The unnamed file gets a hidden name beside the target, to be renamed over it; where it cannot
// be linked (no /proc, no privilege) its bytes go into a named temporary instead.
void StagedFile::nameTemporary() {
    const fs::path folder = where_.path.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = freshName(folder);
        if (linkUnnamed(fd_, name)) {
            remembered_ = NamedTemporary(name);
            temporary_ = std::move(name);
            return;
        }
        if (errno == EPERM || errno == ENOENT) break;
        if (errno != EEXIST) {
            error_ = errno;
            return;
        }
    }
    std::string name = (folder / ".quorevan-XXXXXX").string();
    const int copy = ::mkostemp(name.data(), O_CLOEXEC);
    if (copy < 0) {
        error_ = errno;
        return;
    }
    remembered_ = NamedTemporary(name);
    temporary_ = std::move(name);
    const bool copied = copyOut(copy) && settle(copy, false);
    if (::close(copy) != 0 && copied) error_ = errno;
}

void StagedFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    remembered_.forget();
}

}  // namespace quorevan::files
