#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hosts/script/KeyNames.hpp"
#include "platform/KeyText.hpp"

namespace quorevan::script {

// One line of keys: typed as soon as the lines above are, or, with a frame number,
// not before the key step of that play frame.
struct ScriptLine {
    std::uint64_t lineNumber = 0;
    std::uint64_t atFrame = 0;  // 0 for a plain keys line
    std::vector<KeyText> keys;
};

struct Script {
    std::vector<ScriptLine> lines;
    // From an `end F` line: the run ends when play frame F has ended (none: no such line), or
    // as play frame 1 would begin for `end 0`. A recording of a session that ended in play, or
    // before it, stops where the window stopped.
    std::optional<std::uint64_t> endFrame;
};

struct ScriptError {
    std::uint64_t lineNumber = 0;  // the bad line; 0 when the script could not be read at all
    std::string message;
};

// A longer line is a bad one: a script is keys, and nothing that size is worth holding.
inline constexpr std::size_t longestLineBytes = std::size_t{1} << 20;

// The lines of a script as the run asks for them.
class LineSource {
public:
    virtual ~LineSource() = default;
    // The next line of keys into `line`, reusing its storage; false when no line is left,
    // or on a bad line or a failed read, which failure() then describes.
    virtual bool next(ScriptLine& line) = 0;
    virtual const ScriptError* failure() const { return nullptr; }
    // From an `end F` line read so far.
    virtual std::optional<std::uint64_t> endFrame() const { return std::nullopt; }
};

// Reads a script a line at a time, from text or from a file descriptor, so that memory
// never grows with the script's length and a bad line is found as soon as it is read.
class ScriptReader final : public LineSource {
public:
    // The text must outlive the reader.
    explicit ScriptReader(std::string_view text);
    // Reads from the descriptor, which stays open and belongs to the caller.
    explicit ScriptReader(int fd);

    bool next(ScriptLine& line) override;
    const ScriptError* failure() const override { return error_ ? &*error_ : nullptr; }
    std::optional<std::uint64_t> endFrame() const override { return endFrame_; }
    // Counts on from this many lines already gone by: lets a test reach line numbers that
    // no file of reasonable size holds.
    void skipLineNumbers(std::uint64_t lines) { lineNumber_ += lines; }
    // Every block read from the descriptor is written to `fd` too (a pipe kept to be read
    // again); a failed write is a failed read.
    void copyInto(int fd) { copy_ = fd; }
    // The keys of the lines read so far.
    std::uint64_t keysRead() const { return keysRead_; }

private:
    bool nextRawLine(std::string_view& line);
    bool refill();
    bool copyBlock();

    static constexpr std::size_t blockBytes = 64 * 1024;

    int fd_ = -1;
    int copy_ = -1;
    std::uint64_t keysRead_ = 0;
    std::string_view text_;
    std::size_t at_ = 0;
    std::vector<char> block_;
    std::size_t blockEnd_ = 0;
    std::string spanning_;  // a line that began in an earlier block
    bool ended_ = false;
    std::uint64_t lineNumber_ = 0;
    std::optional<std::uint64_t> endFrame_;
    std::optional<ScriptError> error_;
};

std::variant<Script, ScriptError> parseScript(std::string_view text);
// The one line for a script's error, as the runner gives it: "NAME:LINE: what is wrong", or
// "cannot read script 'NAME': why" when it could not be read at all.
std::string describeError(const ScriptError& error, std::string_view name);
// A whole number of at least 1, digits only; saturates rather than wrapping.
bool parseFrameNumber(std::string_view text, std::uint64_t& value);

}  // namespace quorevan::script
