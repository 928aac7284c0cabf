#include <gtest/gtest.h>

#include <string_view>

#include "hosts/web/WebKeys.hpp"

namespace quorevan::web {
namespace {

TEST(WebKeys, NamedKeysGiveThePcKeyTexts) {
    const std::pair<std::string_view, KeyText> cases[] = {
        {"Enter", KeyText::character('\r')},   {"Escape", KeyText::character(27)},
        {"Backspace", KeyText::character(8)},  {"Tab", KeyText::character(9)},
        {"ArrowUp", KeyText::extended('H')},   {"ArrowDown", KeyText::extended('P')},
        {"ArrowLeft", KeyText::extended('K')}, {"ArrowRight", KeyText::extended('M')},
        {"Home", KeyText::extended('G')},      {"End", KeyText::extended('O')},
        {"PageUp", KeyText::extended('I')},    {"PageDown", KeyText::extended('Q')},
        {"Insert", KeyText::extended('R')},    {"Delete", KeyText::extended('S')},
        {"F1", KeyText::extended(';')},        {"F7", KeyText::extended('A')},
        {"F10", KeyText::extended('D')},
    };
    for (const auto& [name, text] : cases) {
        const auto got = namedKeyText(name);
        ASSERT_TRUE(got.has_value()) << name;
        EXPECT_EQ(*got, text) << name;
    }
}

TEST(WebKeys, KeysThePcLackedOrThatTypeTextGiveNothing) {
    for (const std::string_view name : {"F11", "F12", "Shift", "Control", "Alt", "Meta", "CapsLock", "NumLock",
                                        "ContextMenu", "a", "", "arrowup", "Unidentified"}) {
        EXPECT_FALSE(namedKeyText(name).has_value()) << name;
    }
}

}  // namespace
}  // namespace quorevan::web
