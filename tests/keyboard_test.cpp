#include "platform/Keyboard.hpp"

#include <gtest/gtest.h>

namespace quorevan {
namespace {

// The PC's keyboard buffer: 15 keys wait at most; a 16th is lost until one is read.
TEST(Keyboard, HoldsFifteenKeysAheadAndLosesTheRest) {
    Keyboard keyboard(15);
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(keyboard.type(KeyText::character(static_cast<char>('a' + i)))) << i;
    EXPECT_FALSE(keyboard.type(KeyText::character('z'))) << "a 16th key fits";
    EXPECT_FALSE(keyboard.type(KeyText::extended('H')));
    EXPECT_EQ(keyboard.waiting(), 15u);
    EXPECT_EQ(keyboard.inkey(), KeyText::character('a'));
    EXPECT_TRUE(keyboard.type(KeyText::character('z'))) << "a read frees one place";
    EXPECT_FALSE(keyboard.type(KeyText::character('y')));
    for (int i = 1; i < 15; ++i) EXPECT_EQ(keyboard.inkey(), KeyText::character(static_cast<char>('a' + i)));
    EXPECT_EQ(keyboard.inkey(), KeyText::character('z'));
    EXPECT_TRUE(keyboard.inkey().empty());
}

TEST(Keyboard, AScriptedKeyboardKeepsEveryKey) {
    Keyboard keyboard;
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(keyboard.type(KeyText::character('6')));
    EXPECT_EQ(keyboard.waiting(), 1000u);
}

}  // namespace
}  // namespace quorevan
