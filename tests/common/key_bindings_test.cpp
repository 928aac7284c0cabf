#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/common/keys/KeyBindings.hpp"
#include "hosts/common/settings/Choices.hpp"
#include "hosts/script/KeyNames.hpp"

namespace quorevan::host {
namespace {

KeyText key(std::string_view name) { return script::keyNamed(name); }

TEST(KeyBindings, UnboundKeysAreTheGamesOwn) {
    const KeyBindings none;
    for (const PadScreen s : {PadScreen::question, PadScreen::instructions, PadScreen::play, PadScreen::gameOver}) {
        for (const std::string_view name : {"y", "6", "up", "space", "return", "escape", "f10", "code0", "scan255"})
            EXPECT_EQ(none.gameKey(s, key(name)), key(name)) << name;
    }
    EXPECT_EQ(none.gameKey(PadScreen::play, KeyText::none()), std::nullopt);
    EXPECT_TRUE(none.all().empty());
}

TEST(KeyBindings, BindingsAreScreenByScreen) {
    KeyBindings b;
    b.bind(PadScreen::play, key("w"), key("up"));
    b.bind(PadScreen::play, key("8"), std::nullopt);
    b.bind(PadScreen::gameOver, key("space"), key("return"));
    // A character and the scan code of the same byte are different keys.
    b.bind(PadScreen::play, KeyText::extended('w'), key("down"));

    EXPECT_EQ(b.gameKey(PadScreen::play, key("w")), key("up"));
    EXPECT_EQ(b.gameKey(PadScreen::play, KeyText::extended('w')), key("down"));
    EXPECT_EQ(b.gameKey(PadScreen::play, key("8")), std::nullopt);
    EXPECT_EQ(b.gameKey(PadScreen::question, key("w")), key("w"));
    EXPECT_EQ(b.gameKey(PadScreen::gameOver, key("space")), key("return"));
    EXPECT_EQ(b.gameKey(PadScreen::play, key("space")), key("space"));

    const std::vector<KeyBindings::Binding> expected = {
        {PadScreen::play, key("8"), std::nullopt},
        {PadScreen::play, key("w"), key("up")},
        {PadScreen::play, KeyText::extended('w'), key("down")},
        {PadScreen::gameOver, key("space"), key("return")},
    };
    EXPECT_EQ(b.all(), expected);

    b.unbind(PadScreen::play, key("w"));
    EXPECT_EQ(b.gameKey(PadScreen::play, key("w")), key("w"));
    EXPECT_FALSE(b.bound(PadScreen::play, key("w")));
    EXPECT_TRUE(b.bound(PadScreen::play, key("8")));
}

TEST(KeyBindings, SettingsLinesBindAndTheLastLineCounts) {
    std::vector<std::string> warnings;
    const KeyBindings b = keyBindingsFromSettings(parseSettings("# my keys\n"
                                                                "key.play.w = up\n"
                                                                "key.play.s = down\n"
                                                                "key.play.s = 2\n"
                                                                "key.play.code42 = none\n"
                                                                "key.play.f5 = escape\n"
                                                                "key.question.j = y\n"
                                                                "key.gameover.space = return\n"
                                                                "pad.play.x = space\n"
                                                                "volume = 30\n"),
                                                  warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(b.gameKey(PadScreen::play, key("w")), key("up"));
    EXPECT_EQ(b.gameKey(PadScreen::play, key("s")), key("2"));
    EXPECT_EQ(b.gameKey(PadScreen::play, key("*")), std::nullopt);
    EXPECT_EQ(b.gameKey(PadScreen::play, key("f5")), key("escape"));  // a player can give the game an Esc
    EXPECT_EQ(b.gameKey(PadScreen::question, key("j")), key("y"));
    EXPECT_EQ(b.gameKey(PadScreen::gameOver, key("space")), key("return"));
    EXPECT_EQ(b.all().size(), 6u);
}

TEST(KeyBindings, LinesTheGameCannotUseAreLeftOutWithAWarningEach) {
    std::vector<std::string> warnings;
    const KeyBindings b = keyBindingsFromSettings(parseSettings("key.menu.w = up\n"        // no such screen
                                                                "key.play = up\n"          // no key
                                                                "key.play.ww = up\n"       // no such key
                                                                "key.play.q = sideways\n"  // no such key to give
                                                                "key.play.e = \n"
                                                                "key.play.escape = up\n"  // the menu's
                                                                "key.gameover.f1 = x\n"   // the help's
                                                                "key.play.d = right\n"),
                                                  warnings);
    ASSERT_EQ(warnings.size(), 7u);
    EXPECT_NE(warnings[0].find("'key.menu.w'"), std::string::npos);
    EXPECT_NE(warnings[3].find("not 'sideways'"), std::string::npos);
    EXPECT_NE(warnings[5].find("Esc and F1"), std::string::npos);
    for (const std::string& w : warnings) EXPECT_EQ(w.find('\n'), std::string::npos);
    const std::vector<KeyBindings::Binding> expected = {{PadScreen::play, key("d"), key("right")}};
    EXPECT_EQ(b.all(), expected);
}

TEST(KeyBindings, OnlyTheLastLineOfAKeyIsJudged) {
    std::vector<std::string> warnings;
    const KeyBindings b = keyBindingsFromSettings(parseSettings("key.play.w = nonsense\nkey.play.w = up\n"), warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(b.gameKey(PadScreen::play, key("w")), key("up"));
}

TEST(KeyBindings, ManyLinesOfOneKeyReadInOnePass) {
    std::string text;
    constexpr int count = 200'000;
    for (int i = 0; i < count; ++i) text += i % 2 == 0 ? "key.play.w = up\n" : "key.play.w = down\n";
    text += "key.play.s = none\n";
    std::vector<std::string> warnings;
    const KeyBindings b = keyBindingsFromSettings(parseSettings(text), warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(b.gameKey(PadScreen::play, key("w")), key("down"));
    EXPECT_EQ(b.gameKey(PadScreen::play, key("s")), std::nullopt);
}

TEST(KeyBindings, SettingKeysHoldOnlyWhatASettingKeyMay) {
    struct Case {
        PadScreen screen;
        KeyText pressed;
        std::string_view key;
    };
    const Case cases[] = {
        {PadScreen::play, key("w"), "key.play.w"},
        {PadScreen::play, key("W"), "key.play.W"},
        {PadScreen::play, key("*"), "key.play.code42"},
        {PadScreen::play, key("."), "key.play.code46"},
        {PadScreen::play, key("="), "key.play.code61"},
        {PadScreen::play, key("#"), "key.play.code35"},
        {PadScreen::gameOver, key("space"), "key.gameover.space"},
        {PadScreen::question, key("-"), "key.question.-"},
        {PadScreen::play, KeyText::extended('H'), "key.play.up"},
        {PadScreen::play, KeyText::extended('w'), "key.play.scan119"},
    };
    for (const Case& c : cases) {
        const std::string k = bindingSettingKey(c.screen, c.pressed);
        EXPECT_EQ(k, c.key);
        // Read back as a setting, the line binds that very key.
        std::vector<std::string> warnings;
        const KeyBindings b = keyBindingsFromSettings(parseSettings(k + " = none\n"), warnings);
        EXPECT_TRUE(warnings.empty()) << k;
        EXPECT_EQ(b.gameKey(c.screen, c.pressed), std::nullopt) << k;
    }
    EXPECT_EQ(bindingSettingValue(std::nullopt), "none");
    EXPECT_EQ(bindingSettingValue(key("up")), "up");
}

TEST(KeyBindings, StoringRewritesOnlyTheBindingsThatChanged) {
    Settings settings = parseSettings(
        "# keys\n"
        "key.play.s = nonsense\n"
        "key.play.w = down\n"
        "volume = 30\n"
        "key.play.w = up\n"
        "key.play.x = none\n"
        "key.play.q = sideways\n"
        "pad.play.x = space\n");
    std::vector<std::string> warnings;
    KeyBindings b = keyBindingsFromSettings(settings, warnings);
    b.bind(PadScreen::play, key("w"), key("8"));               // changed: its last line, rewritten; the older dropped
    b.unbind(PadScreen::play, key("x"));                       // gone: its line dropped
    b.bind(PadScreen::gameOver, key("space"), key("return"));  // new: at the end
    storeKeyBindings(b, settings);
    EXPECT_EQ(formatSettings(settings),
              "# keys\n"
              "key.play.s = nonsense\n"
              "volume = 30\n"
              "key.play.w = 8\n"
              "key.play.q = sideways\n"
              "pad.play.x = space\n"
              "key.gameover.space = return\n");
    warnings.clear();
    EXPECT_EQ(keyBindingsFromSettings(settings, warnings), b);

    // Nothing changed: nothing is touched.
    const std::string before = formatSettings(settings);
    storeKeyBindings(b, settings);
    EXPECT_EQ(formatSettings(settings), before);
}

TEST(KeyBindings, EveryBindingStoredReadsBack) {
    KeyBindings b;
    for (int c = 0; c < 256; ++c) {
        b.bind(PadScreen::play, KeyText::character(static_cast<char>(c)), key("up"));
        b.bind(PadScreen::question, KeyText::extended(static_cast<char>(c)), std::nullopt);
    }
    b.unbind(PadScreen::play, key("escape"));
    b.unbind(PadScreen::question, key("f1"));
    Settings settings;
    storeKeyBindings(b, settings);
    std::vector<std::string> warnings;
    EXPECT_EQ(keyBindingsFromSettings(parseSettings(formatSettings(settings)), warnings), b);
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(parseSettings(formatSettings(settings)).badLines.empty());
}

}  // namespace
}  // namespace quorevan::host
