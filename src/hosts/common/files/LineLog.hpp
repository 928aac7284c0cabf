#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "hosts/common/files/Destination.hpp"

namespace quorevan::files {

// A log written as it goes, into whatever its name leads to: a file (made, or emptied, when
// the log starts), a device, a pipe, one of our descriptors. It holds whole lines only: when a
// write fails, a file is cut back to the end of its last whole line, and the log takes nothing
// more. A file is the log's alone while it lives: a second log into it (another window's) is
// refused, so no two mix their lines.
class LineLog {
public:
    // Where `name` leads, checked before anything is made: the reason it can never be written,
    // or the log. A device, a pipe or a descriptor is opened now (a pipe with no reader yet waits
    // for one here); a file is not touched until start().
    static std::variant<std::unique_ptr<LineLog>, std::string> prepare(std::string_view name);

    LineLog(const LineLog&) = delete;
    LineLog& operator=(const LineLog&) = delete;
    ~LineLog();

    // Makes or empties a file: the reason it cannot be, or nothing.
    std::optional<std::string> start();
    // More of the log (it may end inside a line): the reason of the first write that failed.
    std::optional<std::string> append(std::string_view text);
    // Everything so far is dropped: a file starts over empty; what streams cannot.
    std::optional<std::string> restart();
    bool started() const { return fd_ >= 0; }
    bool failed() const { return failed_; }
    const Destination& destination() const { return where_; }

private:
    explicit LineLog(const Destination& where) : where_(where) {}
    std::optional<std::string> lock(int fd);
    bool isFile() const { return where_.way == Way::replace || where_.way == Way::inPlace; }
    std::optional<std::string> fail(int error);

    Destination where_;
    int fd_ = -1;
    bool failed_ = false;
    int lock_ = -1;               // a file's own lock, taken before it is emptied
    std::uint64_t written_ = 0;   // bytes in the log
    std::uint64_t wholeEnd_ = 0;  // bytes up to the end of its last whole line
};

}  // namespace quorevan::files
