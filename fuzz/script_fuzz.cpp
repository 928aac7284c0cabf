// The script reader on any bytes at all: it never crashes, names the first bad line with a
// one-line message of printable characters, and reads a good script the way it would read
// the same script written out again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "hosts/script/KeyNames.hpp"
#include "hosts/script/Script.hpp"

namespace {

using namespace quorevan;
using namespace quorevan::script;

[[noreturn]] void broken(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "script reader: %s %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// Lines as the reader counts them: each ends at a line feed or at the end of the text.
std::uint64_t linesIn(std::string_view text) {
    std::uint64_t lines = 0;
    for (std::size_t at = 0; at < text.size(); ++lines) {
        const std::size_t end = text.find('\n', at);
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    return lines;
}

std::size_t startOfLine(std::string_view text, std::uint64_t number) {
    std::size_t at = 0;
    for (std::uint64_t line = 1; line < number; ++line) at = text.find('\n', at) + 1;
    return at;
}

std::string written(const script::Script& script) {
    std::string text;
    for (const script::ScriptLine& line : script.lines) {
        text += line.atFrame == 0 ? std::string("keys") : "at " + std::to_string(line.atFrame);
        for (const KeyText& key : line.keys) {
            const std::string name = script::nameOfKey(key);
            if (name.empty()) broken("read a key that has no name");
            text += ' ';
            text += name;
        }
        text += '\n';
    }
    if (script.endFrame) text += "end " + std::to_string(*script.endFrame) + "\n";
    return text;
}

bool sameLines(const script::Script& a, const script::Script& b) {
    if (a.lines.size() != b.lines.size()) return false;
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
        if (a.lines[i].atFrame != b.lines[i].atFrame || a.lines[i].keys != b.lines[i].keys) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = script::parseScript(text);
    const std::uint64_t lines = linesIn(text);

    if (const auto* error = std::get_if<script::ScriptError>(&parsed)) {
        if (error->lineNumber < 1 || error->lineNumber > lines) broken("named a line that is not there");
        if (error->message.empty()) broken("gave no message");
        for (const char c : error->message) {
            if (c < 32 || c > 126) broken("message is not one line of printable text:", error->message);
        }
        // Every line above the one named is good, and the one named is bad on its own.
        const std::size_t start = startOfLine(text, error->lineNumber);
        if (std::holds_alternative<script::ScriptError>(script::parseScript(text.substr(0, start))))
            broken("a bad line came earlier");
        std::string_view line = text.substr(start);
        line = line.substr(0, line.find('\n'));
        const auto alone = script::parseScript(line);
        const auto* again = std::get_if<script::ScriptError>(&alone);
        // A second `end` line is bad only after the first.
        const bool badInContext = error->message == "a second 'end' line";
        if (!badInContext && (again == nullptr || again->lineNumber != 1 || again->message != error->message)) {
            broken("the bad line reads differently alone:", error->message);
        }
        return 0;
    }

    const script::Script& script = std::get<script::Script>(parsed);
    std::uint64_t previous = 0;
    for (const script::ScriptLine& line : script.lines) {
        if (line.lineNumber <= previous || line.lineNumber > lines) broken("lines out of order");
        previous = line.lineNumber;
        if (line.keys.empty()) broken("a line with no key was taken");
        for (const KeyText& key : line.keys) {
            if (key.empty()) broken("an empty key was taken");
        }
    }
    const auto reread = script::parseScript(written(script));
    const auto* same = std::get_if<script::Script>(&reread);
    if (same == nullptr || !sameLines(script, *same) || same->endFrame != script.endFrame)
        broken("the script written out reads differently");
    return 0;
}
