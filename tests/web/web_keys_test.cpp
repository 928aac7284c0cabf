#include <gtest/gtest.h>

#include <string_view>
#include <vector>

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

// Keys typed, then how many were still waiting when the host looked: the pad that follows.
struct PadStep {
    std::vector<KeyText> typed;
    std::size_t waiting;
    Pad pad;
};

TEST(PadTracker, FollowsTheScreensFromTheKeysTheGameRead) {
    const KeyText y = KeyText::character('y');
    const KeyText q = KeyText::character('q');
    const KeyText ret = KeyText::character('\r');
    PadTracker tracker;
    EXPECT_EQ(tracker.pad(), Pad::none);
    tracker.programBegins();
    const PadStep steps[] = {
        {{q}, 1, Pad::question},   // typed but not read yet
        {{}, 0, Pad::question},    // a rejected key: still the question
        {{y, q}, 1, Pad::anyKey},  // the answer read, the next key still waiting
        {{}, 0, Pad::none},        // any key leaves the instruction page: the launch
    };
    for (const PadStep& step : steps) {
        for (const KeyText& key : step.typed) tracker.typed(key);
        tracker.read(step.waiting);
        EXPECT_EQ(tracker.pad(), step.pad);
    }
    tracker.gameBegins();
    tracker.typed(KeyText::extended('H'));
    tracker.typed(KeyText::character('*'));
    tracker.read(0);
    EXPECT_EQ(tracker.pad(), Pad::play);  // no key of play changes the screen by itself
    tracker.gameEnds();
    EXPECT_EQ(tracker.pad(), Pad::gameOver);
    tracker.typed(q);
    tracker.typed(ret);
    tracker.read(1);
    EXPECT_EQ(tracker.pad(), Pad::gameOver);  // the rejected key beeps
    tracker.read(0);
    EXPECT_EQ(tracker.pad(), Pad::question);  // Return plays again from the title
}

TEST(PadTracker, XLeavesTheGameOverScreenAndTheAnswerMayBeUpperCase) {
    for (const char leave : {'x', 'X'}) {
        PadTracker tracker;
        tracker.gameEnds();
        tracker.typed(KeyText::character(leave));
        tracker.read(0);
        EXPECT_EQ(tracker.pad(), Pad::none) << leave;
    }
    for (const char answer : {'Y', 'N', 'n'}) {
        PadTracker tracker;
        tracker.programBegins();
        tracker.typed(KeyText::character(answer));
        tracker.read(0);
        EXPECT_EQ(tracker.pad(), Pad::anyKey) << answer;
    }
}

}  // namespace
}  // namespace quorevan::web
