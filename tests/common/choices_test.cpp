/*
 * Checks how settings text becomes the player's choices and how it is written back. The reading
 * tests pass text through parseSettings and readChoices into a Choices object, then look at its
 * fields and at the complaints returned beside them: one line for the choices, a list for the pad
 * lines. The writing tests go the other way, through documentedSettings, setChoiceLine and
 * formatSettings, and compare the text. Nothing here touches a file on disk, and each test builds
 * its own objects, so their order does not matter.
 */
#include "hosts/common/settings/Choices.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "hosts/script/KeyNames.hpp"

namespace quorevan::host {
namespace {

using Given = std::set<std::string, std::less<>>;

TEST(Choices, EveryKeyReachesItsChoice) {
    // The seven plain choices are each set to something other than their default (volume 35
    // against 70, for instance), so a key that was skipped would show up as a failed comparison.
    const Settings settings = parseSettings(
        "window = 700x500\nfullscreen = yes\nscaling = square\nvolume = 35\nspeaker = pc\nmute = yes\n"
        "pause-on-focus-loss = no\npad.play.x = a\n");
    Choices choices;
    const ChoicesRead read = readChoices(settings, {}, choices);
    EXPECT_FALSE(read.notUnderstood);
    EXPECT_TRUE(read.padLines.empty());
    EXPECT_EQ(choices.window, (Size{700, 500}));
    EXPECT_TRUE(choices.fullscreen);
    EXPECT_EQ(choices.scaling, Scaling::square);
    EXPECT_EQ(choices.volume, 35);
    EXPECT_EQ(choices.speaker, Speaker::pc);
    EXPECT_TRUE(choices.mute);
    EXPECT_FALSE(choices.pauseOnFocusLoss);
    // The pad line lands in the pad map during the same read; the key is compared with what the
    // script's name table gives for "a".
    EXPECT_EQ(choices.padMap.keyFor(PadScreen::play, PadButton::x), script::keyNamed("a"));
    // A window given as width by height leaves the scale at 0, and the frame rate, which this text
    // does not mention, stays at its default.
    EXPECT_EQ(choices.scale, 0);
    EXPECT_EQ(choices.framesPerSecond, Choices{}.framesPerSecond);
}

// The set holds option names, not settings keys: "--scale" is what keeps the window line from
// being read. Mute has no option in the set, so its line still counts, which shows that the
// skipping goes key by key.
TEST(Choices, WhatTheCommandLineGaveIsNotRead) {
    const Settings settings = parseSettings("window = 700x500\nscaling = square\nvolume = 35\nmute = yes\n");
    Choices choices;
    EXPECT_FALSE(readChoices(settings, Given{"--scale", "--scaling", "--volume"}, choices).notUnderstood);
    EXPECT_FALSE(choices.window);
    EXPECT_EQ(choices.scaling, Scaling::sharp);
    EXPECT_EQ(choices.volume, Choices{}.volume);
    EXPECT_TRUE(choices.mute);
}

TEST(Choices, AWindowGivenAsAScaleFollowsTheScaling) {
    // A scale multiplies a base size that depends on the scaling: 3 gives 960x720 under sharp (3 x
    // 320 by 3 x 240) but 960x600 under square (3 x 320 by 3 x 200). A written size such as
    // 1024x768 is taken as it stands. Scales of 0 and 17, a missing or negative side, a third
    // number and a side of 99999 give no size.
    const std::tuple<const char*, Scaling, std::optional<Size>> cases[] = {
        {"3", Scaling::sharp, Size{960, 720}},         {"3", Scaling::square, Size{960, 600}},
        {"1024x768", Scaling::pixel, Size{1024, 768}}, {"0", Scaling::sharp, std::nullopt},
        {"17", Scaling::sharp, std::nullopt},          {"x768", Scaling::sharp, std::nullopt},
        {"800x", Scaling::sharp, std::nullopt},        {"-800x600", Scaling::sharp, std::nullopt},
        {"800x600x2", Scaling::sharp, std::nullopt},   {"99999x600", Scaling::sharp, std::nullopt},
    };
    for (const auto& [text, scaling, size] : cases) EXPECT_EQ(parseWindowSetting(text, scaling), size) << text;
    EXPECT_EQ(windowSetting({1024, 768}), "1024x768");
    // The file's scaling is read first, whatever the order of its lines.
    Choices choices;
    // The window line comes first here, yet the result must be 600 high and not 720: a scale can
    // be turned into a size only once the scaling is known.
    readChoices(parseSettings("window = 3\nscaling = square\n"), {}, choices);
    EXPECT_EQ(choices.window, (Size{960, 600}));
}

TEST(Choices, BadValuesGiveOneLineAndTheDefaults) {
    // Seven lines have a known key and a bad value, volume 101 being just one past the top of its
    // range. The last three differ in kind: an unknown key, a pad line with no such button, and a
    // comment.
    const Settings settings = parseSettings(
        "window = huge\nfullscreen = maybe\nscaling = smooth\nvolume = 101\nspeaker = loud\nmute = 1\n"
        "pause-on-focus-loss = sometimes\nfuture-key = 3\npad.play.z = space\n# kept\n");
    Choices choices;
    const ChoicesRead read = readChoices(settings, {}, choices);
    ASSERT_TRUE(read.notUnderstood);
    const std::string& line = *read.notUnderstood;
    // The seven complaints are joined into a single line, so a line break anywhere in it would be
    // wrong.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    for (const char* key : {"window = huge", "fullscreen = maybe", "scaling = smooth", "volume = 101", "speaker = loud",
                            "mute = 1", "pause-on-focus-loss = sometimes"}) {
        EXPECT_NE(line.find(key), std::string::npos) << key;
    }
    EXPECT_EQ(line.find("future-key"), std::string::npos);  // another part's key: not ours to judge
    // Pad complaints travel in their own list, apart from the joined line. The size is asserted
    // first because the next check indexes the list.
    ASSERT_EQ(read.padLines.size(), 1u);
    EXPECT_NE(read.padLines[0].find("pad.play.z"), std::string::npos);
    const Choices defaults;
    EXPECT_FALSE(choices.window);
    EXPECT_EQ(choices.fullscreen, defaults.fullscreen);
    EXPECT_EQ(choices.scaling, defaults.scaling);
    EXPECT_EQ(choices.volume, defaults.volume);
    EXPECT_EQ(choices.speaker, defaults.speaker);
    EXPECT_EQ(choices.mute, defaults.mute);
    EXPECT_EQ(choices.pauseOnFocusLoss, defaults.pauseOnFocusLoss);
}

// A line out of range leaves what the lines before it gave: the player's earlier choice stands.
TEST(Choices, ALineNotUnderstoodKeepsTheLineBeforeIt) {
    Choices choices;
    // The speaker line after the refused volume shows that a bad line does not end the reading.
    const ChoicesRead read = readChoices(parseSettings("volume = 40\nvolume = 300\nspeaker = pc\n"), {}, choices);
    EXPECT_EQ(choices.volume, 40);
    EXPECT_EQ(choices.speaker, Speaker::pc);
    ASSERT_TRUE(read.notUnderstood);
    EXPECT_NE(read.notUnderstood->find("volume = 300"), std::string::npos) << *read.notUnderstood;
    EXPECT_EQ(read.notUnderstood->find("volume = 40"), std::string::npos) << *read.notUnderstood;
    // The last good line still wins over an earlier one.
    Choices later;
    readChoices(parseSettings("volume = 40\nvolume = 300\nvolume = 55\n"), {}, later);
    EXPECT_EQ(later.volume, 55);
}

// A key binding line that cannot be used says which part of it is wrong.
TEST(Choices, ABadKeyLineNamesThePartThatIsWrong) {
    struct Case {
        const char* line;
        const char* says;
    };
    const Case cases[] = {
        {"key.fly.d = up", "names no screen"},
        {"key.d = up", "names no screen"},
        {"key.play.nosuchkey = up", "names no key"},
        {"key.play.d = nosuchkey", "needs a key"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        // Only the warnings matter here. Each case must add exactly one, and the text looked for
        // tells a wrong screen, a wrong key name and a wrong value apart.
        keyBindingsFromSettings(parseSettings(std::string(c.line) + "\n"), warnings);
        ASSERT_EQ(warnings.size(), 1u) << c.line;
        EXPECT_NE(warnings[0].find(c.says), std::string::npos) << c.line << ": " << warnings[0];
    }
}

TEST(DocumentedSettings, KeyBindingLinesHaveTheirOwnDescription) {
    const std::string text = formatSettings(documentedSettings(parseSettings("volume = 40\nkey.play.w = up\n")));
    // The leading line break ties the match to the start of a line; searching again from one
    // character further on finds a second copy if there is one.
    const std::size_t described = text.find("\n# key.SCREEN.KEY (default");
    ASSERT_NE(described, std::string::npos) << text;
    EXPECT_LT(described, text.find("\nkey.play.w = up\n"));
    EXPECT_EQ(text.find("\n# key.SCREEN.KEY (default", described + 1), std::string::npos) << "described once";
    // Written again, nothing changes.
    EXPECT_EQ(formatSettings(documentedSettings(parseSettings(text))), text);
}

TEST(Choices, EachIsReadAndShownAsTheFileHoldsIt) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // key, a value to set, what the default shows
        {"scaling", "pixel", "sharp"}, {"fullscreen", "yes", "no"}, {"volume", "35", "70"},
        {"speaker", "pc", "clean"},    {"mute", "yes", "no"},       {"pause-on-focus-loss", "no", "yes"},
        {"window", "800x600", ""},
    };
    // Each key goes through the same steps on fresh choices: show the default, set a value, read
    // it back in the same spelling, refuse nonsense, and still show the value. Window shows an
    // empty text at first because no size has been chosen.
    for (const auto& [key, value, shown] : cases) {
        Choices choices;
        EXPECT_EQ(choiceText(choices, key), shown) << key;
        EXPECT_TRUE(setChoiceText(choices, key, value)) << key;
        EXPECT_EQ(choiceText(choices, key), value) << key;
        EXPECT_FALSE(setChoiceText(choices, key, "nonsense")) << key;
        EXPECT_EQ(choiceText(choices, key), value) << key << ": a value not understood changes nothing";
    }
    Choices choices;
    // An unknown key shows an empty text, just as an unset window does, so only the false returned
    // by the setter tells the two apart.
    EXPECT_FALSE(setChoiceText(choices, "no-such-key", "1"));
    EXPECT_EQ(choiceText(choices, "no-such-key"), "");
}

// Every key of the file is described once with its default, and the player's own lines stay
// as they were, in their order.
TEST(DocumentedSettings, DescribesEveryChoiceOnceAndKeepsThePlayersLines) {
    const std::string mine = "# the player's own note\npad.play.x = space\nvolume = 40\nfuture-key = kept\n";
    const Settings documented = documentedSettings(parseSettings(mine));
    const std::string text = formatSettings(documented);

    std::string kept;
    // Added descriptions are comment lines and carry no key. Keeping the lines with a key, plus
    // the player's one note, should therefore give back the original text, in the same order and
    // spelling.
    for (const Settings::Line& line : documented.lines) {
        if (!line.key.empty() || line.text == "# the player's own note") kept += line.text + "\n";
    }
    EXPECT_EQ(kept, mine);
    for (const ChoiceEntry& entry : choiceEntries()) {
        // An entry without a key has no "# key (default" line to look for.
        if (entry.key.empty()) continue;
        const std::string described = "# " + std::string(entry.key) + " (default";
        const std::size_t at = text.find("\n" + described);
        ASSERT_NE(at, std::string::npos) << entry.key;
        EXPECT_EQ(text.find("\n" + described, at + 1), std::string::npos) << entry.key << " twice";
    }
    EXPECT_NE(text.find("# volume (default 70): "), std::string::npos);
    EXPECT_NE(text.find("# window (default: the largest that fits): "), std::string::npos);
    EXPECT_NE(text.find("# pad.SCREEN.BUTTON (default"), std::string::npos);
    // A choice the player made has its description just above it; a default is never a line
    // of its own, so a later version's default still reaches those who never chose.
    EXPECT_NE(text.find("# volume (default 70): the sound's volume, 0 to 100\nvolume = 40\n"), std::string::npos);
    EXPECT_NE(text.find("\npad.play.x = space\n"), std::string::npos);
    EXPECT_LT(text.find("# pad.SCREEN.BUTTON (default"), text.find("\npad.play.x = space\n"));
    // A description alone must not count as a choice: speaker is described in the text, yet asking
    // for it gives nothing.
    EXPECT_FALSE(documented.get("speaker"));
    EXPECT_TRUE(documented.badLines.empty());
    // Reading what was written gives the same choices, and writing it again changes nothing.
    EXPECT_EQ(formatSettings(documentedSettings(parseSettings(text))), text);
    EXPECT_TRUE(parseSettings(text).badLines.empty());
}

TEST(DocumentedSettings, AnOldDescriptionIsBroughtUpToDate) {
    const Settings documented =
        documentedSettings(parseSettings("# volume (default 50): how loud it was\nvolume = 40\n"));
    const std::string text = formatSettings(documented);
    EXPECT_EQ(text.find("default 50"), std::string::npos);
    // The match runs from the new description straight into the player's line, so a leftover of
    // the old wording between them would fail it, as would a changed value.
    EXPECT_NE(text.find("# volume (default 70): the sound's volume, 0 to 100\nvolume = 40\n"), std::string::npos);
}

TEST(DocumentedSettings, AChoiceWrittenGoesBelowItsDescription) {
    Settings settings = documentedSettings(parseSettings("# mine\n"));
    setChoiceLine(settings, "fullscreen", "yes");
    setChoiceLine(settings, "volume", "30");
    setChoiceLine(settings, "volume", "35");  // in place, once it is there
    const std::string text = formatSettings(settings);
    EXPECT_NE(text.find("# fullscreen (default no): start in fullscreen, yes or no; Alt+Enter or F11 toggles it and "
                        "keeps it here\nfullscreen = yes\n"),
              std::string::npos)
        << text;
    // The second volume replaces the first on the same line: 35 sits directly under the
    // description and 30 is gone.
    EXPECT_NE(text.find(": the sound's volume, 0 to 100\nvolume = 35\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("volume = 30"), std::string::npos);
    EXPECT_TRUE(text.starts_with("# mine\n"));
    // Without a description, at the end.
    Settings plain = parseSettings("# mine\n");
    setChoiceLine(plain, "mute", "yes");
    EXPECT_EQ(formatSettings(plain), "# mine\nmute = yes\n");
}

}  // namespace
}  // namespace quorevan::host
