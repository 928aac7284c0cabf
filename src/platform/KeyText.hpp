#pragma once

#include <cstdint>
#include <string_view>

namespace quorevan {

// A key as the keyboard reports it: empty, one character, or a zero byte and a scan-code letter.
struct KeyText {
    char chars[2] = {0, 0};
    std::uint8_t length = 0;

    static constexpr KeyText none() { return {}; }
    static constexpr KeyText character(char c) { return KeyText{{c, 0}, 1}; }
    static constexpr KeyText extended(char scanLetter) { return KeyText{{0, scanLetter}, 2}; }

    bool empty() const { return length == 0; }
    char last() const { return length == 0 ? '\0' : chars[length - 1]; }
    std::string_view view() const { return {chars, length}; }
    bool is(char c) const { return length == 1 && chars[0] == c; }
    friend bool operator==(const KeyText& a, const KeyText& b) { return a.view() == b.view(); }
};

}  // namespace quorevan
