#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "hosts/script/Script.hpp"

namespace quorevan::script {

// A script read from its first line as often as asked (a watched script is read again from the
// top at every wind-back), a line at a time, checked whole once before it is first read: the
// same reader and verdict as the runner's, and memory that does not grow with its length.
class ScriptSource {
public:
    virtual ~ScriptSource() = default;
    // A reader at the first line; the reader handed out before is given up. Should the script
    // fail to read later, it just ends there.
    virtual LineSource& fromStart() = 0;
    // The keys of the whole script.
    virtual std::uint64_t keyCount() const = 0;
};

// A script held whole (a test's, a benchmark's).
class HeldScript final : public ScriptSource {
public:
    explicit HeldScript(Script script);
    LineSource& fromStart() override;
    std::uint64_t keyCount() const override { return keys_; }

private:
    class Lines final : public LineSource {
    public:
        explicit Lines(const Script& script) : script_(script) {}
        bool next(ScriptLine& line) override;
        std::optional<std::uint64_t> endFrame() const override { return script_.endFrame; }

    private:
        const Script& script_;
        std::size_t next_ = 0;
    };

    Script script_;
    std::uint64_t keys_ = 0;
    std::optional<Lines> lines_;
};

// A script's text, read where it is held: the page's dropped file.
class ScriptText final : public ScriptSource {
public:
    // The text checked, or its first bad line.
    static std::variant<std::unique_ptr<ScriptText>, ScriptError> check(std::string text);
    LineSource& fromStart() override;
    std::uint64_t keyCount() const override { return keys_; }

private:
    explicit ScriptText(std::string text) : text_(std::move(text)) {}
    std::string text_;
    std::uint64_t keys_ = 0;
    std::optional<ScriptReader> reader_;
};

}  // namespace quorevan::script
