/*
 * Writes a text log straight to its destination and, when writing to a file fails, tries to cut
 * the file back to its last whole line. prepare opens descriptor and stream destinations at once,
 * but a file stays untouched until start opens and empties it; before that, append and restart do
 * nothing. After a failure they return no error either, so a failure is told once.
 */
#include "hosts/common/files/LineLog.hpp"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "hosts/common/files/System.hpp"
#include "hosts/common/files/windows/Wide.hpp"

namespace quorevan::files {

std::variant<std::unique_ptr<LineLog>, std::string> LineLog::prepare(std::string_view name) {
    auto located = locate(name);
    if (auto* why = std::get_if<std::string>(&located)) return *why;
    std::unique_ptr<LineLog> log(new LineLog(std::get<Destination>(located)));
    const Destination& where = log->where_;
    if (where.way == Way::descriptor) {
        // A copy, so that the destructor closes this one and the caller's descriptor stays open.
        log->fd_ = ::_dup(where.descriptor);
    } else if (where.way == Way::stream) {
        log->fd_ = ::_wopen(windows::longName(where.path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    }
    if (!log->isFile() && log->fd_ < 0) return std::string(std::strerror(errno));
    return log;
}

LineLog::~LineLog() {
    if (fd_ >= 0) ::_close(fd_);
}

std::optional<std::string> LineLog::start() {
    if (!isFile() || fd_ >= 0) return std::nullopt;
    // Where the file is not there yet it is made; an old one is emptied where it is, so its
    // mode, its owner and its links stay.
    const int create = where_.exists ? 0 : _O_CREAT;
    // Without _O_CREAT, a file that was there at prepare and has gone since is an error, not a new
    // file.
    fd_ = ::_wopen(windows::longName(where_.path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT | create,
                   _S_IREAD | _S_IWRITE);
    if (fd_ < 0) return fail(errno);
    if (!resize(fd_, 0)) return fail(errno);
    return std::nullopt;
}

std::optional<std::string> LineLog::append(std::string_view text) {
    if (failed_ || fd_ < 0) return std::nullopt;
    while (!text.empty()) {
        const std::ptrdiff_t put = writeSome(fd_, text.data(), text.size());

        if (put < 0) return fail(errno);
        const std::string_view done = text.substr(0, static_cast<std::size_t>(put));
        const std::size_t newline = done.rfind('\n');
        // Uses written_ before this piece is added: with 10 bytes out and "ab\ncd" written,
        // wholeEnd_ becomes 13 and written_ 15, so a failure next cuts the file to 13.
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
    // Resizing does not move the write position: without the seek, the next append would leave a
    // gap of zeros at the start.
    if (!resize(fd_, 0) || ::_lseeki64(fd_, 0, SEEK_SET) != 0) return fail(errno);
    written_ = 0;
    wholeEnd_ = 0;
    return std::nullopt;
}

std::optional<std::string> LineLog::fail(int error) {
    failed_ = true;
    // A line cut short would make the whole log unreadable as a script.
    if (fd_ >= 0 && isFile() && written_ != wholeEnd_) {
        if (resize(fd_, wholeEnd_)) written_ = wholeEnd_;
    }
    return std::string(std::strerror(error));
}

}  // namespace quorevan::files
