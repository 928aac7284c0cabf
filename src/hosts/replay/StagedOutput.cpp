#include "hosts/replay/StagedOutput.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace quorevan::replay {

namespace {

namespace fs = std::filesystem;

// The temporaries in use, for a signal handler, which may do no more than unlink them.
constexpr int mostTemporaries = 1024;
std::array<std::atomic<const char*>, mostTemporaries> temporaries{};

int rememberTemporary(const char* path) {
    for (int slot = 0; slot < mostTemporaries; ++slot) {
        const char* empty = nullptr;
        if (temporaries[static_cast<std::size_t>(slot)].compare_exchange_strong(empty, path)) return slot;
    }
    return -1;
}

extern "C" void removeTemporariesAndStop(int signal) {
    for (auto& path : temporaries) {
        if (const char* name = path.exchange(nullptr)) ::unlink(name);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

bool writeAll(int fd, const char* bytes, std::size_t size, int& error) {
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// A file made and unlinked at once: it takes the bytes of an output that can only be
// copied out at the end, on disk rather than in memory however long the run.
int openSpool(std::string& why) {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    pattern += "/quorevan-replay-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        why = "cannot make a spool file in " + fs::path(pattern).parent_path().string() + ": " + std::strerror(errno);
        return -1;
    }
    ::unlink(pattern.c_str());
    return fd;
}

// One spelling for every name of a file: absolute, with links and dot-dots resolved, a link
// to a file not there yet included, so the output goes where the link points.
fs::path resolved(const fs::path& name) {
    constexpr int mostLinks = 40;
    std::error_code error;
    fs::path path = fs::absolute(name, error);
    for (int hop = 0; hop < mostLinks; ++hop) {
        const fs::path canonical = fs::weakly_canonical(path, error);
        if (!error) path = canonical;
        if (!fs::is_symlink(path, error)) break;
        const fs::path to = fs::read_symlink(path, error);
        if (error) break;
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    return path;
}

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::variant<std::unique_ptr<StagedOutput>, std::string> StagedOutput::open(const std::string& name) {
    std::unique_ptr<StagedOutput> out(new StagedOutput());
    out->name_ = name;
    std::string why;
    if (name.empty()) return std::string("no file name");
    if (name == "-") {
        struct stat st {};
        if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
            out->exists_ = true;
            out->device_ = st.st_dev;
            out->inode_ = st.st_ino;
        }
        out->copyOut_ = true;
        out->fd_ = openSpool(why);
        if (out->fd_ < 0) return why;
        return out;
    }

    std::error_code error;
    const fs::path target = resolved(fs::path(name));
    out->target_ = target.string();
    struct stat st {};
    if (::stat(out->target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return std::string("it is a folder");
        if (!S_ISREG(st.st_mode)) {
            // A device or a pipe is written in place, at the end.
            if (::access(out->target_.c_str(), W_OK) != 0) return std::string(std::strerror(errno));
            out->copyOut_ = true;
            out->fd_ = openSpool(why);
            if (out->fd_ < 0) return why;
            return out;
        }
        out->exists_ = true;
        out->device_ = st.st_dev;
        out->inode_ = st.st_ino;
        out->mode_ = st.st_mode & 07777;
    } else {
        out->mode_ = newFileMode();
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    struct stat folderStat {};
    if (::stat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)) return std::string("no such folder");
    std::string temporary = (folder / ".quorevan-replay-XXXXXX").string();
    out->fd_ = ::mkstemp(temporary.data());
    if (out->fd_ < 0) return std::string(std::strerror(errno));
    out->temporary_ = std::move(temporary);
    out->slot_ = rememberTemporary(out->temporary_.c_str());
    return out;
}

void StagedOutput::removeTemporariesOnSignals() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, removeTemporariesAndStop);
}

StagedOutput::~StagedOutput() { discard(); }

void StagedOutput::forgetTemporary() {
    if (slot_ >= 0) temporaries[static_cast<std::size_t>(slot_)].store(nullptr);
    slot_ = -1;
}

bool StagedOutput::sameFileAs(const StagedOutput& other) const {
    if (toStandardOutput() && other.toStandardOutput()) return true;
    if (!target_.empty() && target_ == other.target_) return true;
    return exists_ && other.exists_ && device_ == other.device_ && inode_ == other.inode_;
}

void StagedOutput::write(std::string_view bytes) {
    if (error_ != 0 || fd_ < 0) return;
    writeAll(fd_, bytes.data(), bytes.size(), error_);
}

void StagedOutput::writeThrough(const std::function<bool(std::FILE*)>& writer) {
    if (error_ != 0 || fd_ < 0) return;
    const int copy = ::dup(fd_);
    std::FILE* stream = copy < 0 ? nullptr : ::fdopen(copy, "wb");
    if (stream == nullptr) {
        error_ = errno;
        if (copy >= 0) ::close(copy);
        return;
    }
    const bool written = writer(stream);
    const int flushError = std::fflush(stream) != 0 ? errno : 0;
    std::fclose(stream);
    if (!written || flushError != 0) error_ = flushError != 0 ? flushError : EIO;
}

std::optional<std::string> StagedOutput::commit() {
    if (fd_ < 0) return std::string("already closed");
    if (error_ != 0) {
        discard();
        return std::string(std::strerror(error_));
    }
    if (copyOut_) {
        int to = STDOUT_FILENO;
        if (!toStandardOutput()) {
            to = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (to < 0) {
                error_ = errno;
                discard();
                return std::string(std::strerror(error_));
            }
        }
        std::array<char, 64 * 1024> chunk;
        bool ok = ::lseek(fd_, 0, SEEK_SET) == 0;
        if (!ok) error_ = errno;
        while (ok) {
            const ssize_t got = ::read(fd_, chunk.data(), chunk.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) error_ = errno;
            if (got <= 0) break;
            ok = writeAll(to, chunk.data(), static_cast<std::size_t>(got), error_);
        }
        if (to != STDOUT_FILENO && ::close(to) != 0 && error_ == 0) error_ = errno;
        discard();
        if (error_ != 0) return std::string(std::strerror(error_));
        return std::nullopt;
    }
    if (::fchmod(fd_, mode_) != 0 || ::close(fd_) != 0) error_ = errno;
    fd_ = -1;
    if (error_ != 0) {
        discard();
        return std::string(std::strerror(error_));
    }
    forgetTemporary();
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
        ::unlink(temporary_.c_str());
    }
    temporary_.clear();
    if (error_ != 0) return std::string(std::strerror(error_));
    return std::nullopt;
}

void StagedOutput::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    forgetTemporary();
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace quorevan::replay
