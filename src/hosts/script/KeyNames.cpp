#include "hosts/script/KeyNames.hpp"

namespace quorevan::script {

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

std::string nameOfKey(KeyText key) {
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

}  // namespace quorevan::script
