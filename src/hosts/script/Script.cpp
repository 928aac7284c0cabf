#include "hosts/script/Script.hpp"

#include <cerrno>
#include <cstring>
#include <limits>

#include "hosts/script/Descriptor.hpp"

namespace quorevan::script {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t'; }

// The token starting at or after `at`, which moves past it; empty when the line is done.
std::string_view nextToken(std::string_view line, std::size_t& at) {
    while (at < line.size() && isSeparator(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !isSeparator(line[at])) ++at;
    return line.substr(start, at - start);
}

// Shows a token, quoted, in an error message without letting control bytes through to the terminal.
std::string printable(std::string_view token) {
    std::string shown(1, '\'');
    for (const char c : token.substr(0, 40)) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u < 127) {
            shown += c;
        } else {
            static constexpr char hex[] = "0123456789abcdef";
            shown += "\\x";
            shown += hex[u >> 4];
            shown += hex[u & 15];
        }
    }
    if (token.size() > 40) shown += "...";
    shown += '\'';
    return shown;
}

enum class LineKind { ignored, keys, end, bad };

bool isPlainKey(char c) { return c > ' ' && c < 127; }

// Nearly every line of a long script is `at F KEY...` with single spaces and nothing after:
// read that without the general tokenizer. False (nothing taken) for any other line.
bool readPlainAtLine(std::string_view line, ScriptLine& entry) {
    const char* p = line.data();
    const char* const end = p + line.size();
    if (line.size() < 6 || p[0] != 'a' || p[1] != 't' || p[2] != ' ') return false;
    p += 3;
    const char* const digits = p;
    std::uint64_t frame = 0;
    while (p < end && *p >= '0' && *p <= '9') frame = frame * 10 + static_cast<std::uint64_t>(*p++ - '0');
    // Up to 18 digits cannot wrap; longer numbers go the general way, which saturates.
    if (p == digits || p - digits > 18 || frame == 0) return false;
    entry.keys.clear();
    while (p != end) {
        if (*p++ != ' ') return false;
        const char* const name = p;
        while (p != end && *p != ' ') ++p;
        if (p == name) return false;
        const KeyText key = p - name == 1 ? (isPlainKey(*name) ? KeyText::character(*name) : KeyText::none())
                                          : keyNamed(std::string_view(name, static_cast<std::size_t>(p - name)));
        if (key.empty()) return false;
        entry.keys.push_back(key);
    }
    if (entry.keys.empty()) return false;
    entry.atFrame = frame;
    return true;
}

// Reads one line into `entry` (its key list reused), or says what is wrong with it.
LineKind readLine(std::string_view line, ScriptLine& entry, std::string& message) {
    if (readPlainAtLine(line, entry)) return LineKind::keys;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() == '#') return LineKind::ignored;
    std::size_t at = 0;
    const std::string_view command = nextToken(line, at);
    if (command.empty()) return LineKind::ignored;

    entry.atFrame = 0;
    entry.keys.clear();
    if (command == "end") {
        const std::string_view frame = nextToken(line, at);
        // `end 0`: the session stopped before play frame 1.
        const bool none = frame.find_first_not_of('0') == std::string_view::npos;
        if (frame.empty() || !(none || parseFrameNumber(frame, entry.atFrame)) || !nextToken(line, at).empty()) {
            message = "'end' needs one frame number (digits only)";
            return LineKind::bad;
        }
        return LineKind::end;
    }
    if (command == "at") {
        const std::string_view frame = nextToken(line, at);
        if (frame.empty() || !parseFrameNumber(frame, entry.atFrame)) {
            message = "'at' needs a frame number of at least 1 (digits only), not ";
            message += frame.empty() ? std::string("nothing") : printable(frame);
            return LineKind::bad;
        }
    } else if (command != "keys") {
        message = "unknown command " + printable(command) + " (expected 'keys', 'at' or 'end')";
        return LineKind::bad;
    }
    for (std::string_view name = nextToken(line, at); !name.empty(); name = nextToken(line, at)) {
        const KeyText key = keyNamed(name);
        if (key.empty()) {
            message = "unknown key name " + printable(name);
            return LineKind::bad;
        }
        entry.keys.push_back(key);
    }
    if (entry.keys.empty()) {
        message = std::string(command) + " line names no key";
        return LineKind::bad;
    }
    return LineKind::keys;
}

}  // namespace

bool parseFrameNumber(std::string_view text, std::uint64_t& value) {
    if (text.empty()) return false;
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        n = n > (most - digit) / 10 ? most : n * 10 + digit;
    }
    if (n < 1) return false;
    value = n;
    return true;
}

// Lines normally fit a block; the store for one that straddles two starts with room for
// any ordinary line, so reading on in a frame does not touch the heap.
constexpr std::size_t usualLineBytes = 4096;

ScriptReader::ScriptReader(std::string_view text) : text_(text) {}

ScriptReader::ScriptReader(int fd) : fd_(fd), block_(blockBytes) { spanning_.reserve(usualLineBytes); }

bool ScriptReader::refill() {
    at_ = 0;
    blockEnd_ = 0;
    for (;;) {
        const std::ptrdiff_t got = readSome(fd_, block_.data(), block_.size());
        if (got > 0) {
            blockEnd_ = static_cast<std::size_t>(got);
            return copy_ < 0 || copyBlock();
        }
        if (got == 0) {
            ended_ = true;
            return false;
        }
        if (errno == EINTR) continue;
        error_ = ScriptError{0, std::strerror(errno)};
        return false;
    }
}

bool ScriptReader::copyBlock() {
    for (std::size_t done = 0; done < blockEnd_;) {
        const std::ptrdiff_t put = writeSome(copy_, block_.data() + done, blockEnd_ - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            error_ = ScriptError{0, std::string("cannot keep a copy of it: ") + std::strerror(errno)};
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool ScriptReader::nextRawLine(std::string_view& line) {
    if (error_) return false;
    const auto tooLong = [&] {
        error_ = ScriptError{lineNumber_ + 1, "line is longer than 1 MiB"};
        return false;
    };
    if (fd_ < 0) {
        if (at_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', at_);
        if (end == std::string_view::npos) end = text_.size();
        if (end - at_ > longestLineBytes) return tooLong();
        line = text_.substr(at_, end - at_);
        at_ = end + 1;
        ++lineNumber_;
        return true;
    }
    spanning_.clear();
    for (;;) {
        if (at_ == blockEnd_ && (ended_ || !refill())) {
            if (error_ || spanning_.empty()) return false;
            line = spanning_;  // the last line, without its newline
            ++lineNumber_;
            return true;
        }
        const char* begin = block_.data() + at_;
        const auto* newline = static_cast<const char*>(std::memchr(begin, '\n', blockEnd_ - at_));
        const std::size_t length = newline != nullptr ? static_cast<std::size_t>(newline - begin) : blockEnd_ - at_;
        if (spanning_.size() + length > longestLineBytes) return tooLong();
        if (newline == nullptr) {
            spanning_.append(begin, length);
            at_ = blockEnd_;
            continue;
        }
        at_ += length + 1;
        ++lineNumber_;
        if (spanning_.empty()) {
            line = std::string_view(begin, length);
        } else {
            spanning_.append(begin, length);
            line = spanning_;
        }
        return true;
    }
}

bool ScriptReader::next(ScriptLine& line) {
    std::string_view text;
    std::string message;
    while (nextRawLine(text)) {
        switch (readLine(text, line, message)) {
            case LineKind::ignored: continue;
            case LineKind::keys:
                line.lineNumber = lineNumber_;
                keysRead_ += line.keys.size();
                return true;
            case LineKind::end:
                if (endFrame_) {
                    error_ = ScriptError{lineNumber_, "a second 'end' line"};
                    return false;
                }
                endFrame_ = line.atFrame;
                continue;
            case LineKind::bad: error_ = ScriptError{lineNumber_, message}; return false;
        }
    }
    return false;
}

std::string describeError(const ScriptError& error, std::string_view name) {
    if (error.lineNumber == 0) return "cannot read script '" + std::string(name) + "': " + error.message;
    return std::string(name) + ":" + std::to_string(error.lineNumber) + ": " + error.message;
}

std::variant<Script, ScriptError> parseScript(std::string_view text) {
    Script script;
    ScriptReader reader(text);
    ScriptLine line;
    while (reader.next(line)) script.lines.push_back(line);
    if (const ScriptError* error = reader.failure()) return *error;
    script.endFrame = reader.endFrame();
    return script;
}

}  // namespace quorevan::script
