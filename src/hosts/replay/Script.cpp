#include "hosts/replay/Script.hpp"

#include <limits>

namespace quorevan::replay {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string_view> tokensOf(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && isSeparator(line[at])) ++at;
        const std::size_t start = at;
        while (at < line.size() && !isSeparator(line[at])) ++at;
        if (at > start) tokens.push_back(line.substr(start, at - start));
    }
    return tokens;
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

}  // namespace

namespace {

// The keys with a word for a name: a single character, or a zero and the scan-code letter.
struct NamedKey {
    std::string_view name;
    KeyText key;
};
constexpr NamedKey namedKeys[] = {
    {"space", KeyText::character(' ')},   {"return", KeyText::character('\r')}, {"escape", KeyText::character(27)},
    {"backspace", KeyText::character(8)}, {"tab", KeyText::character(9)},       {"up", KeyText::extended('H')},
    {"down", KeyText::extended('P')},     {"left", KeyText::extended('K')},     {"right", KeyText::extended('M')},
    {"home", KeyText::extended('G')},     {"end", KeyText::extended('O')},      {"pageup", KeyText::extended('I')},
    {"pagedown", KeyText::extended('Q')}, {"insert", KeyText::extended('R')},   {"delete", KeyText::extended('S')},
    {"f1", KeyText::extended(';')},       {"f2", KeyText::extended('<')},       {"f3", KeyText::extended('=')},
    {"f4", KeyText::extended('>')},       {"f5", KeyText::extended('?')},       {"f6", KeyText::extended('@')},
    {"f7", KeyText::extended('A')},       {"f8", KeyText::extended('B')},       {"f9", KeyText::extended('C')},
    {"f10", KeyText::extended('D')},
};

// `codeN` is the one character N and `scanN` a zero followed by character N (N 0 to 255,
// digits only): every key text a keyboard can give has a name.
bool byteNamed(std::string_view digits, char& into) {
    if (digits.empty() || digits.size() > 3) return false;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > 255) return false;
    into = static_cast<char>(value);
    return true;
}

}  // namespace

KeyText keyNamed(std::string_view name) {
    if (name.size() == 1) {
        const auto c = static_cast<unsigned char>(name[0]);
        if (c > 32 && c < 127) return KeyText::character(name[0]);
        return KeyText::none();
    }
    for (const NamedKey& named : namedKeys) {
        if (named.name == name) return named.key;
    }
    char byte = 0;
    if (name.starts_with("code") && byteNamed(name.substr(4), byte)) return KeyText::character(byte);
    if (name.starts_with("scan") && byteNamed(name.substr(4), byte)) return KeyText::extended(byte);
    return KeyText::none();
}

std::string keyName(const KeyText& key) {
    if (key.empty()) return {};
    if (key.length == 1) {
        const auto c = static_cast<unsigned char>(key.chars[0]);
        if (c > 32 && c < 127) return std::string(1, key.chars[0]);
    }
    for (const NamedKey& named : namedKeys) {
        if (named.key == key) return std::string(named.name);
    }
    const auto byte = static_cast<unsigned char>(key.last());
    return (key.length == 1 ? "code" : "scan") + std::to_string(byte);
}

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

std::variant<Script, ScriptError> parseScript(std::string_view text) {
    Script script;
    int lineNumber = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        ++lineNumber;
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line.front() == '#') continue;
        const std::vector<std::string_view> tokens = tokensOf(line);
        if (tokens.empty()) continue;

        if (tokens[0] == "end") {
            std::uint64_t frame = 0;
            if (tokens.size() != 2 || !parseFrameNumber(tokens[1], frame)) {
                return ScriptError{lineNumber, "'end' needs one frame number of at least 1 (digits only)"};
            }
            if (script.endFrame != 0) return ScriptError{lineNumber, "a second 'end' line"};
            script.endFrame = frame;
            continue;
        }

        ScriptLine entry;
        entry.lineNumber = lineNumber;
        std::size_t first = 1;
        if (tokens[0] == "at") {
            if (tokens.size() < 2 || !parseFrameNumber(tokens[1], entry.atFrame)) {
                std::string message = "'at' needs a frame number of at least 1 (digits only), not ";
                message += tokens.size() < 2 ? std::string("nothing") : printable(tokens[1]);
                return ScriptError{lineNumber, message};
            }
            first = 2;
        } else if (tokens[0] != "keys") {
            std::string message = "unknown command ";
            message += printable(tokens[0]);
            message += " (expected 'keys', 'at' or 'end')";
            return ScriptError{lineNumber, message};
        }
        if (tokens.size() <= first) {
            std::string message(tokens[0]);
            message += " line names no key";
            return ScriptError{lineNumber, message};
        }
        for (std::size_t t = first; t < tokens.size(); ++t) {
            const KeyText key = keyNamed(tokens[t]);
            if (key.empty()) {
                std::string message = "unknown key name ";
                message += printable(tokens[t]);
                return ScriptError{lineNumber, message};
            }
            entry.keys.push_back(key);
        }
        script.lines.push_back(std::move(entry));
    }
    return script;
}

}  // namespace quorevan::replay
