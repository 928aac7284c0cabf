#include "hosts/common/files/LineLog.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorevan::files {

std::variant<std::unique_ptr<LineLog>, std::string> LineLog::prepare(std::string_view name) {
    auto located = locate(name);
    if (auto* why = std::get_if<std::string>(&located)) return *why;
    std::unique_ptr<LineLog> log(new LineLog(std::get<Destination>(located)));
    const Destination& where = log->where_;
    if (where.way == Way::descriptor) {
        log->fd_ = ::fcntl(where.descriptor, F_DUPFD_CLOEXEC, 3);
    } else if (where.way == Way::stream) {
        log->fd_ = ::open(where.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    }
    if (!log->isFile() && log->fd_ < 0) return std::string(std::strerror(errno));
    if (log->isFile() && where.exists) {
        // Held from now: a file another log is writing is refused before anything starts.
        const int fd = ::open(where.path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return std::string(std::strerror(errno));
        if (auto why = log->lock(fd)) {
            ::close(fd);
            return *why;
        }
    }
    return log;
}

LineLog::~LineLog() {
    if (fd_ >= 0) ::close(fd_);
    if (lock_ >= 0) ::close(lock_);
}

std::optional<std::string> LineLog::lock(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return std::string("another quorevan is writing it");
        return std::string(std::strerror(errno));
    }
    lock_ = fd;
    return std::nullopt;
}

std::optional<std::string> LineLog::start() {
    if (!isFile() || fd_ >= 0) return std::nullopt;
    // Where the file is not there yet it is made; an old one is emptied where it is, so its
    // mode, its owner and its links stay.
    const int create = where_.exists ? 0 : O_CREAT;
    const int fd = ::open(where_.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | create, 0666);
    if (fd < 0) return fail(errno);
    // Made since it was prepared: locked now, before a byte of it is touched.
    if (lock_ < 0) {
        const int held = ::dup(fd);
        if (held < 0 || lock(held)) {
            const int error = held < 0 ? errno : EWOULDBLOCK;
            if (held >= 0) ::close(held);
            ::close(fd);
            failed_ = true;
            return error == EWOULDBLOCK ? std::string("another quorevan is writing it")
                                        : std::string(std::strerror(error));
        }
    }
    fd_ = fd;
    if (::ftruncate(fd_, 0) != 0) return fail(errno);
    return std::nullopt;
}

std::optional<std::string> LineLog::append(std::string_view text) {
    if (failed_ || fd_ < 0) return std::nullopt;
    while (!text.empty()) {
        const ssize_t put = ::write(fd_, text.data(), text.size());
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return fail(errno);
        const std::string_view done = text.substr(0, static_cast<std::size_t>(put));
        const std::size_t newline = done.rfind('\n');
        if (newline != std::string_view::npos) wholeEnd_ = written_ + newline + 1;
        written_ += done.size();
        text.remove_prefix(done.size());
    }
    return std::nullopt;
}

std::optional<std::string> LineLog::restart() {
    if (failed_ || fd_ < 0) return std::nullopt;
    if (!isFile()) {
        failed_ = true;
        return std::string("what is written into a pipe cannot be taken back");
    }
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return fail(errno);
    written_ = 0;
    wholeEnd_ = 0;
    return std::nullopt;
}

std::optional<std::string> LineLog::fail(int error) {
    failed_ = true;
    // A line cut short would make the whole log unreadable as a script.
    if (fd_ >= 0 && isFile() && written_ != wholeEnd_) {
        if (::ftruncate(fd_, static_cast<off_t>(wholeEnd_)) == 0) written_ = wholeEnd_;
    }
    return std::string(std::strerror(error));
}

}  // namespace quorevan::files
