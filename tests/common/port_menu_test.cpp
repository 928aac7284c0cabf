#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hosts/common/keys/PcKeys.hpp"
#include "hosts/common/menu/Canvas.hpp"
#include "hosts/common/menu/PortMenu.hpp"
#include "hosts/common/session/Recorder.hpp"
#include "hosts/script/KeyNames.hpp"
#include "platform/Font.hpp"
#include "support/GameFixture.hpp"

namespace quorevan::host {
namespace {

using Page = PortMenu::Page;
using Kind = MenuAction::Kind;

KeyText key(std::string_view name) { return script::keyNamed(name); }
KeyPress press(std::string_view name) {
    KeyPress p;
    p.name = name;
    if (const KeyText k = key(name); !k.empty()) p.text = k;
    return p;
}
KeyPress pauseKey() {
    KeyPress p;
    p.name = "pause";
    return p;
}
KeyPress ctrl(char c) {
    KeyPress p;
    p.name = std::string(1, static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    p.text = KeyText::character(c);
    p.ctrl = true;
    return p;
}
Choices bound(const KeyBindings& bindings) {
    Choices c;
    c.keys = bindings;
    return c;
}
KeyPress alt(std::string_view name) {
    KeyPress p = press(name);
    p.alt = true;
    return p;
}
KeyPress held(std::string_view name) {
    KeyPress p = press(name);
    p.repeat = true;
    return p;
}
KeyPress fromPad(std::string_view name) {
    KeyPress p = press(name);
    p.fromPad = true;
    return p;
}

// The menu kept the press, so there is no key to hand on; the empty key is part of the comparison.
constexpr KeyOutcome taken{true, {}};
// The opposite outcome: the press is not the menu's, and the named key is what the game is to be
// given, which under a binding differs from the key pressed.
KeyOutcome gives(std::string_view name) { return {false, key(name)}; }

// The text of a row of the overlay, a character a cell: each cell read back through the font,
// its paper the colour of its top right pixel (no glyph inks column 7 of row 0); '?' for a
// cell that is no glyph.
std::string textAt(const Screen::Pixels& pixels, int row) {
    std::string text;
    for (int column = 1; column <= textColumns; ++column) {
        // Rows and columns count from 1, pixels from 0: row 2, column 3 has its corner at left 16,
        // top 8.
        const int left = (column - 1) * 8, top = (row - 1) * 8;
        const auto at = [&](int i, int j) {
            return pixels[static_cast<std::size_t>((top + j) * screenWidth + left + i)];
        };
        // Taking the paper from the cell itself, and not from a fixed colour, lets the chosen
        // item's bar be read like the other rows.
        const std::uint8_t paper = at(7, 0);
        Glyph bits{};
        for (int j = 0; j < 8; ++j) {
            for (int i = 0; i < 8; ++i) {
                // The leftmost pixel is the highest bit, to match the font's glyphs: i = 0 sets
                // 0x80 and i = 7 sets 0x01.
                if (at(i, j) != paper) bits[static_cast<std::size_t>(j)] |= static_cast<std::uint8_t>(0x80u >> i);
            }
        }
        char found = '?';
        // Runs downwards without stopping at a match, so where several codes share a glyph the
        // lowest one wins and the result does not vary.
        for (int code = 255; code >= 0; --code) {
            if (glyphFor(static_cast<unsigned char>(code)) == bits) found = static_cast<char>(code);
        }
        // Overrides whichever code with an empty glyph the search ended on, so that blank cells
        // compare equal to the spaces in the expected strings.
        if (bits == Glyph{}) found = ' ';
        text += found;
    }
    return text;
}

// A row's text without the blanks and the panel's frame ('?') at its ends.
std::string trimmed(const std::string& s) {
    // A row of nothing but blanks and frame has to return here, since substr with npos as its
    // start throws. A real question mark at either end is cut off as well.
    const auto first = s.find_first_not_of(" ?");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" ?") - first + 1);
}

// A line of the main page: the item's label, and its value at the right.
std::string item(std::string_view label, std::string_view value) {
    // The line is 24 cells wide: FULLSCREEN and OFF take 13, which leaves 11 blanks between them.
    // Label and value together must not exceed 24, as the unsigned subtraction would wrap round to
    // a huge count.
    return std::string(label) + std::string(24 - label.size() - value.size(), ' ') + std::string(value);
}
// A line of the keys page: the action, and its keys from the keys' column.
std::string keysLine(std::string_view label, std::string_view caps) {
    // The keys' column starts after 14 cells, so FASTER is followed by 8 blanks. A longer label
    // would wrap the count just as in item().
    return std::string(label) + std::string(14 - label.size(), ' ') + std::string(caps);
}

class Menu : public ::testing::Test {
protected:
    // The game's picture that the overlay is laid over, all zero unless a test fills it. The
    // overlay's result goes to shown, which row() and shows() overwrite each time the menu is up.
    Screen::Pixels picture{};
    Screen::Pixels shown{};

    // What the overlay shows on a row, read back; empty when nothing is up.
    std::string row(int r) {
        if (!menu.overlay(picture, shown)) return {};
        return textAt(shown, r);
    }
    bool shows(std::string_view text) {
        if (!menu.overlay(picture, shown)) return false;
        for (int r = 1; r <= textRows; ++r) {
            if (textAt(shown, r).find(text) != std::string::npos) return true;
        }
        return false;
    }
    void keys(std::initializer_list<std::string_view> names, PortScreen screen = PortScreen::play) {
        for (const std::string_view n : names) EXPECT_EQ(menu.keyPress(press(n), screen), taken) << n;
    }
    void toItem(std::string_view item) {
        while (menu.item() != item) menu.keyPress(press("down"), PortScreen::play);
    }

    PortMenu menu{Choices{}};
};

TEST_F(Menu, ClosedItTakesOnlyItsOwnKeysAndGivesTheGameTheRest) {
    KeyBindings bindings;
    bindings.bind(PadScreen::play, key("w"), key("up"));
    bindings.bind(PadScreen::play, key("8"), std::nullopt);
    bindings.bind(PadScreen::gameOver, key("space"), key("return"));
    struct Case {
        KeyPress press;
        PortScreen screen;
        KeyOutcome outcome;
        std::optional<Page> opens;
    };
    const Case cases[] = {
        {press("w"), PortScreen::play, gives("up"), std::nullopt},
        {press("8"), PortScreen::play, taken, std::nullopt},  // bound to none
        {press("6"), PortScreen::play, gives("6"), std::nullopt},
        {press("w"), PortScreen::question, gives("w"), std::nullopt},
        {press("space"), PortScreen::gameOver, gives("return"), std::nullopt},
        {press("space"), PortScreen::play, gives("space"), std::nullopt},
        // Watching, the keys are the viewer's; a gamepad's have their own map; Ctrl and Alt keys
        // are the host's business.
        {press("w"), PortScreen::watching, gives("w"), std::nullopt},
        {fromPad("w"), PortScreen::play, gives("w"), std::nullopt},
        {alt("w"), PortScreen::play, gives("w"), std::nullopt},
        {fromPad("escape"), PortScreen::play, gives("escape"), std::nullopt},
        {press("escape"), PortScreen::play, taken, Page::main},
        {press("escape"), PortScreen::question, taken, Page::main},
        {press("escape"), PortScreen::watching, taken, Page::main},
        {ctrl(27), PortScreen::gameOver, taken, Page::main},
        {press("f1"), PortScreen::instructions, taken, Page::help},
        {pauseKey(), PortScreen::play, taken, Page::paused},
        {pauseKey(), PortScreen::gameOver, taken, Page::paused},
        {ctrl('q'), PortScreen::play, taken, std::nullopt},
        {KeyPress{}, PortScreen::play, KeyOutcome{false, {}}, std::nullopt},
    };
    for (const Case& c : cases) {
        PortMenu m(bound(bindings));
        SCOPED_TRACE(c.press.name);
        EXPECT_EQ(m.keyPress(c.press, c.screen), c.outcome);
        EXPECT_EQ(m.page(), c.opens);
        EXPECT_EQ(m.suspends(), c.opens.has_value());
    }
}

TEST_F(Menu, EscOpensItAndWhileItIsUpNoKeyReachesTheGame) {
    EXPECT_FALSE(menu.suspends());
    EXPECT_EQ(menu.keyPress(press("escape"), PortScreen::play), taken);
    EXPECT_TRUE(menu.suspends());
    EXPECT_EQ(menu.page(), Page::main);
    EXPECT_EQ(menu.item(), "RESUME");
    for (const std::string_view n : {"6", "a", "*", "up", "x", "y", "f5", "code17", "backspace"}) {
        EXPECT_EQ(menu.keyPress(press(n), PortScreen::play), taken) << n;
        EXPECT_TRUE(menu.suspends()) << n;
        if (menu.page() != Page::main) menu.keyPress(press("escape"), PortScreen::play);
        while (menu.item() != "RESUME") menu.keyPress(press("up"), PortScreen::play);
    }
    EXPECT_EQ(menu.keyPress(press("escape"), PortScreen::play), taken);
    EXPECT_FALSE(menu.suspends());
    // Return on RESUME plays on too.
    menu.keyPress(press("escape"), PortScreen::play);
    menu.keyPress(press("return"), PortScreen::play);
    EXPECT_FALSE(menu.suspends());
    EXPECT_TRUE(menu.takeActions().empty());
}

TEST_F(Menu, ItsItemsGoRoundAndItOpensOnResume) {
    menu.keyPress(press("escape"), PortScreen::play);
    const std::string_view order[] = {"VOLUME", "MUTE", "SPEAKER",      "SCALING", "FULLSCREEN",
                                      "KEYS",   "HELP", "HALL OF FAME", "QUIT",    "RESUME"};
    for (const std::string_view it : order) {
        menu.keyPress(press("down"), PortScreen::play);
        EXPECT_EQ(menu.item(), it);
    }
    menu.keyPress(press("up"), PortScreen::play);
    EXPECT_EQ(menu.item(), "QUIT");
    menu.keyPress(press("home"), PortScreen::play);
    EXPECT_EQ(menu.item(), "RESUME");
    menu.keyPress(press("end"), PortScreen::play);
    EXPECT_EQ(menu.item(), "QUIT");
    menu.keyPress(press("escape"), PortScreen::play);
    menu.keyPress(press("escape"), PortScreen::play);
    EXPECT_EQ(menu.item(), "RESUME");
}

TEST_F(Menu, EveryChoiceAppliesAtOnce) {
    menu.keyPress(press("escape"), PortScreen::play);
    toItem("VOLUME");
    const auto choice = [](std::string_view c) { return std::vector<MenuAction>{{Kind::choice, c, 0}}; };

    menu.keyPress(press("right"), PortScreen::play);
    EXPECT_EQ(menu.choices().volume, Choices{}.volume + PortMenu::volumeStep);
    EXPECT_EQ(menu.takeActions(), choice("volume"));
    // Held, it slides, each step a change of its own, and stops at the ends.
    for (int i = 0; i < 30; ++i) menu.keyPress(held("right"), PortScreen::play);
    EXPECT_EQ(menu.choices().volume, maxVolumePercent);
    EXPECT_EQ(menu.takeActions().size(),
              static_cast<std::size_t>((maxVolumePercent - Choices{}.volume) / PortMenu::volumeStep - 1));
    for (int i = 0; i < 30; ++i) menu.keyPress(held("left"), PortScreen::play);
    EXPECT_EQ(menu.choices().volume, 0);
    menu.takeActions();

    toItem("MUTE");
    menu.keyPress(press("return"), PortScreen::play);
    EXPECT_TRUE(menu.choices().mute);
    EXPECT_EQ(menu.takeActions(), choice("mute"));
    menu.keyPress(press("left"), PortScreen::play);
    EXPECT_FALSE(menu.choices().mute);
    // Return is no slider: held, it does not toggle over and over.
    menu.keyPress(held("return"), PortScreen::play);
    EXPECT_FALSE(menu.choices().mute);
    menu.takeActions();

    toItem("SPEAKER");
    menu.keyPress(press("right"), PortScreen::play);
    EXPECT_EQ(menu.choices().speaker, Speaker::pc);
    menu.keyPress(press("right"), PortScreen::play);
    EXPECT_EQ(menu.choices().speaker, Speaker::clean);
    EXPECT_EQ(menu.takeActions().size(), 2u);

    toItem("SCALING");
    const Scaling forward[] = {Scaling::pixel, Scaling::square, Scaling::sharp};
    for (const Scaling s : forward) {
        menu.keyPress(press("return"), PortScreen::play);
        EXPECT_EQ(menu.choices().scaling, s);
    }
    menu.keyPress(press("left"), PortScreen::play);
    EXPECT_EQ(menu.choices().scaling, Scaling::square);
    EXPECT_EQ(menu.takeActions(), std::vector<MenuAction>(4, {Kind::choice, "scaling", 0}));

    toItem("FULLSCREEN");
    menu.keyPress(press("return"), PortScreen::play);
    EXPECT_TRUE(menu.choices().fullscreen);
    EXPECT_EQ(menu.takeActions(), choice("fullscreen"));
    // F11 elsewhere: the menu shows it.
    Choices now = menu.choices();
    now.fullscreen = false;
    const auto revision = menu.revision();
    menu.setChoices(now);
    EXPECT_FALSE(menu.choices().fullscreen);
    EXPECT_NE(menu.revision(), revision);
    EXPECT_TRUE(menu.takeActions().empty());
    EXPECT_TRUE(shows(item("FULLSCREEN", "OFF")));
}

TEST_F(Menu, QuitComesFromCtrlQAnywhereAndFromTheMenu) {
    const std::vector<MenuAction> quit = {{Kind::quit, {}, 0}};
    EXPECT_EQ(menu.keyPress(ctrl('q'), PortScreen::play), taken);
    EXPECT_EQ(menu.takeActions(), quit);
    EXPECT_EQ(menu.keyPress(ctrl('Q'), PortScreen::instructions), taken);
    EXPECT_EQ(menu.takeActions(), quit);
    menu.keyPress(press("escape"), PortScreen::play);
    menu.keyPress(ctrl('q'), PortScreen::play);
    EXPECT_EQ(menu.takeActions(), quit);
    toItem("QUIT");
    menu.keyPress(press("return"), PortScreen::play);
    EXPECT_EQ(menu.takeActions(), quit);
    // Even while a key is being chosen.
    toItem("KEYS");
    keys({"return", "return"});
    menu.keyPress(ctrl('q'), PortScreen::play);
    EXPECT_EQ(menu.takeActions(), quit);
    EXPECT_TRUE(menu.bindings().all().empty());
    // The game is held till the host has ended the run.
    EXPECT_TRUE(menu.suspends());
}

TEST_F(Menu, PauseShowsPausedUntilTheNextKeyWhichGoesNoFurther) {
    picture.fill(3);
    EXPECT_EQ(menu.keyPress(pauseKey(), PortScreen::play), taken);
    EXPECT_EQ(menu.page(), Page::paused);
    EXPECT_TRUE(menu.suspends());
    EXPECT_EQ(trimmed(row(11)), "PAUSED");
    // The picture behind, dimmed.
    EXPECT_EQ(shown[0], overlayDimmed + 3);
    EXPECT_EQ(shown[shown.size() - 1], overlayDimmed + 3);
    // A key that has no text yet (its text follows) does not end it.
    EXPECT_EQ(menu.keyPress(KeyPress{}, PortScreen::play), taken);
    EXPECT_TRUE(menu.suspends());
    EXPECT_EQ(menu.keyPress(press("6"), PortScreen::play), taken);
    EXPECT_FALSE(menu.suspends());
    EXPECT_FALSE(menu.overlay(picture, shown));

    menu.keyPress(pauseKey(), PortScreen::play);
    EXPECT_EQ(menu.keyPress(pauseKey(), PortScreen::play), taken);
    EXPECT_FALSE(menu.suspends());

    menu.keyPress(pauseKey(), PortScreen::play);
    menu.keyPress(press("escape"), PortScreen::play);
    EXPECT_EQ(menu.page(), Page::main);
    EXPECT_TRUE(shows("PAUSED"));
    menu.keyPress(pauseKey(), PortScreen::play);  // Pause in the menu plays on
    EXPECT_FALSE(menu.suspends());

    menu.keyPress(pauseKey(), PortScreen::play);
    menu.keyPress(press("f1"), PortScreen::play);
    EXPECT_EQ(menu.page(), Page::help);
    EXPECT_EQ(menu.takeActions(), std::vector<MenuAction>{});
}

TEST_F(Menu, HelpShowsTheKeysOfTheScreenAtHandThenTheRules) {
    EXPECT_EQ(menu.keyPress(press("f1"), PortScreen::gameOver), taken);
    EXPECT_EQ(menu.page(), Page::help);
    EXPECT_EQ(menu.helpPage(), 0);
    EXPECT_EQ(trimmed(row(2)), "KEYS: GAME OVER");
    EXPECT_TRUE(shows("PLAY AGAIN    RETURN"));
    EXPECT_TRUE(shows("LEAVE         X"));
    EXPECT_TRUE(shows("PAGE 1 OF 6"));
    const std::vector<HelpPage> pages = helpPages(PortScreen::gameOver, KeyBindings{});
    for (std::size_t p = 1; p < pages.size(); ++p) {
        menu.keyPress(press("right"), PortScreen::gameOver);
        EXPECT_EQ(trimmed(row(2)), pages[p].title);
        for (std::size_t l = 0; l < pages[p].lines.size(); ++l)
            EXPECT_EQ(trimmed(row(4 + static_cast<int>(l))), trimmed(pages[p].lines[l]));
    }
    menu.keyPress(press("right"), PortScreen::gameOver);
    EXPECT_EQ(menu.helpPage(), static_cast<int>(pages.size()) - 1);
    menu.keyPress(press("home"), PortScreen::gameOver);
    EXPECT_EQ(menu.helpPage(), 0);
    // Opened from the game, Esc goes back to it; from the menu, to the menu.
    menu.keyPress(press("escape"), PortScreen::gameOver);
    EXPECT_FALSE(menu.suspends());
    menu.keyPress(press("escape"), PortScreen::play);
    toItem("HELP");
    menu.keyPress(press("return"), PortScreen::play);
    EXPECT_EQ(trimmed(row(2)), "KEYS: IN PLAY");
    menu.keyPress(press("escape"), PortScreen::play);
    EXPECT_EQ(menu.page(), Page::main);
}

TEST_F(Menu, TheMainPageShowsEveryItemWithItsValue) {
    Choices c;
    c.volume = 35;
    c.speaker = Speaker::pc;
    c.scaling = Scaling::square;
    PortMenu m(c);
    m.openMenu(PortScreen::play);
    ASSERT_TRUE(m.overlay(picture, shown));
    const std::string lines[] = {"PAUSED",
                                 "RESUME",
                                 "VOLUME",
                                 item("MUTE", "OFF"),
                                 item("SPEAKER", "PC"),
                                 item("SCALING", "SQUARE"),
                                 item("FULLSCREEN", "OFF"),
                                 "KEYS",
                                 "HELP",
                                 "HALL OF FAME",
                                 "QUIT"};
    EXPECT_EQ(trimmed(textAt(shown, 5)), lines[0]);
    for (int i = 0; i < static_cast<int>(PortMenu::lines().size()); ++i) {
        const std::string text = trimmed(textAt(shown, 7 + i));
        EXPECT_TRUE(text.starts_with(lines[1 + i])) << text;
    }
    EXPECT_TRUE(trimmed(textAt(shown, 8)).ends_with("35"));
    // The chosen item is on a bar of the accent ink, in the paper's.
    const std::size_t resume = static_cast<std::size_t>((7 - 1) * 8 * screenWidth + 7 * 8);
    EXPECT_EQ(shown[resume], inkAccent);
    const std::size_t volume = static_cast<std::size_t>((8 - 1) * 8 * screenWidth + 7 * 8);
    EXPECT_EQ(shown[volume], inkPaper);
    // Every pixel is a colour number the overlay's palette has.
    for (const std::uint8_t p : shown) EXPECT_LT(p, overlayColourCount);
}

TEST_F(Menu, KeysAreReboundByPressing) {
    menu.keyPress(press("escape"), PortScreen::play);
    toItem("KEYS");
    keys({"return"});
    EXPECT_EQ(menu.page(), Page::keys);
    EXPECT_TRUE(shows("\x1b IN PLAY \x1a"));
    EXPECT_TRUE(shows(keysLine("FASTER", "\x1a 6")));
    // FASTER: Return, then the key.
    keys({"return"});
    EXPECT_TRUE(shows("PRESS THE KEY FOR FASTER"));
    keys({"d"});
    EXPECT_EQ(menu.takeActions(), (std::vector<MenuAction>{{Kind::keys, {}, 0}}));
    EXPECT_EQ(menu.bindings().gameKey(PadScreen::play, key("d")), key("right"));
    EXPECT_TRUE(shows(keysLine("FASTER", "\x1a 6 D")));
    // A key of another action moves to this one.
    keys({"down", "return", "6"});
    EXPECT_EQ(menu.bindings().gameKey(PadScreen::play, key("6")), key("left"));
    EXPECT_TRUE(shows(keysLine("FASTER", "\x1a D")));
    EXPECT_TRUE(shows(keysLine("SLOWER", "\x1b 4 6")));
    menu.takeActions();
    // Esc gives up; F1 is the help's and the page waits on.
    keys({"down", "return", "escape"});
    EXPECT_EQ(menu.page(), Page::keys);
    keys({"return", "f1"});
    EXPECT_TRUE(shows("F1 IS THE HELP'S: PRESS ANOTHER"));
    keys({"8"});  // CLIMB's own key: still its own
    EXPECT_TRUE(menu.takeActions().empty());
    // DEL gives SLOWER only its own keys, 6 back to FASTER.
    keys({"up", "delete"});
    EXPECT_EQ(menu.bindings().gameKey(PadScreen::play, key("6")), key("6"));
    EXPECT_EQ(menu.bindings().gameKey(PadScreen::play, key("d")), key("right"));
    EXPECT_EQ(menu.takeActions().size(), 1u);
    // The next screen: the colour question.
    keys({"right"});
    EXPECT_EQ(menu.keyPress(press("return"), PortScreen::play), taken);
    keys({"j"});
    EXPECT_EQ(menu.bindings().gameKey(PadScreen::question, key("j")), key("y"));
    EXPECT_TRUE(shows("\x1b THE COLOUR QUESTION \x1a"));
    EXPECT_TRUE(shows(keysLine("COLOUR", "Y J")));
    // The last line gives the screen its own keys back.
    keys({"end", "return"});
    EXPECT_EQ(menu.bindings().gameKey(PadScreen::question, key("j")), key("j"));
    EXPECT_EQ(menu.bindings().gameKey(PadScreen::play, key("d")), key("right"));
    EXPECT_EQ(menu.takeActions().size(), 2u);
    // Back in the game the new key does what it was bound to.
    keys({"escape", "escape"});
    EXPECT_FALSE(menu.suspends());
    EXPECT_EQ(menu.keyPress(press("d"), PortScreen::play), gives("right"));
    EXPECT_EQ(menu.keyPress(press("j"), PortScreen::question), gives("j"));
}

TEST_F(Menu, OnlyAPlainKeyOfTheKeyboardIsBound) {
    menu.keyPress(press("escape"), PortScreen::play);
    toItem("KEYS");
    keys({"return", "return"});
    EXPECT_EQ(menu.keyPress(fromPad("return"), PortScreen::play), taken);
    EXPECT_EQ(menu.keyPress(alt("x"), PortScreen::play), taken);
    EXPECT_EQ(menu.keyPress(held("x"), PortScreen::play), taken);
    EXPECT_EQ(menu.keyPress(pauseKey(), PortScreen::play), taken);
    EXPECT_TRUE(menu.bindings().all().empty());
    EXPECT_TRUE(shows("PRESS THE KEY FOR FASTER"));
    menu.keyPress(fromPad("escape"), PortScreen::play);
    EXPECT_TRUE(shows("RETURN ADDS A KEY"));
}

// The keys page rebinds a gamepad's button as it does a key: pressed while the page waits, the
// button types the line's action on that screen from then on; Back gives up.
TEST_F(Menu, ThePadsButtonsAreBoundOnTheKeysPageToo) {
    menu.keyPress(press("escape"), PortScreen::play);
    toItem("KEYS");
    keys({"return"});  // the first line of play: FASTER
    keys({"return"});  // waits for a key
    EXPECT_TRUE(menu.padButton(0, PadButton::x, true, 0, PortScreen::play).empty());
    EXPECT_TRUE(menu.padButton(0, PadButton::x, false, 0, PortScreen::play).empty()) << "its release goes too";
    MenuAction bound{Kind::pad};
    bound.screen = PadScreen::play;
    bound.button = PadButton::x;
    EXPECT_EQ(menu.takeActions(), std::vector<MenuAction>{bound});
    EXPECT_EQ(menu.choices().padMap.keyFor(PadScreen::play, PadButton::x), key("right"));
    EXPECT_TRUE(shows("THE PAD'S BUTTON DOES IT NOW"));
    EXPECT_TRUE(menu.bindings().all().empty()) << "no key of the keyboard was bound";
    // Waiting again, Back gives up (as the navigation's Esc) and binds nothing.
    keys({"return"});
    const auto back = menu.padButton(0, PadButton::back, true, 0, PortScreen::play);
    EXPECT_EQ(back, (std::vector<PortMenu::PadChange>{{PadButton::back, true}}));
    EXPECT_TRUE(menu.takeActions().empty());
    EXPECT_EQ(menu.choices().padMap.keyFor(PadScreen::play, PadButton::back),
              defaultPadMap().keyFor(PadScreen::play, PadButton::back));
}

TEST_F(Menu, TheHallOfFameListsWhatItsHookGivesAndWatchesTheOneChosen) {
    menu.keyPress(press("escape"), PortScreen::gameOver);
    toItem("HALL OF FAME");
    keys({"return"}, PortScreen::gameOver);
    EXPECT_TRUE(shows("NO GAMES KEPT YET."));
    keys({"return"}, PortScreen::gameOver);
    EXPECT_TRUE(menu.takeActions().empty());
    keys({"escape"}, PortScreen::gameOver);

    int asked = 0;
    menu.setHallOfFame([&] {
        ++asked;
        return std::vector<MenuHallLine>{{" 1   1234  ACE", "310 SECTORS COLOUR 2026-12-24 12:45"},
                                         {" 2    640  CADET", "220 SECTORS GREY 2026-12-25 09:00"}};
    });
    keys({"return"}, PortScreen::gameOver);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(shows(" 1   1234  ACE"));
    // The chosen game's sectors, colours and date below the list.
    EXPECT_TRUE(shows("310 SECTORS COLOUR 2026-12-24 12:45"));
    keys({"down"}, PortScreen::gameOver);
    EXPECT_TRUE(shows("220 SECTORS GREY 2026-12-25 09:00"));
    EXPECT_FALSE(shows("310 SECTORS"));
    keys({"down", "return"}, PortScreen::gameOver);
    EXPECT_EQ(menu.takeActions(), (std::vector<MenuAction>{{Kind::watch, {}, 1}}));
    EXPECT_FALSE(menu.suspends());
}

// A tap at the centre of the cells where the overlay shows `text` (the game's pixels), found in
// what it drew: the rows the finger meets are the rows the player sees.
bool tapOn(PortMenu& m, std::string_view text, int nth = 0) {
    Screen::Pixels picture{}, shown{};
    if (!m.overlay(picture, shown)) return false;
    for (int r = 1; r <= textRows; ++r) {
        const auto at = textAt(shown, r).find(text);
        if (at == std::string::npos || nth-- > 0) continue;
        const int x = static_cast<int>(at) * 8 + static_cast<int>(text.size()) * 4;
        return m.tap(x, (r - 1) * 8 + 4);
    }
    ADD_FAILURE() << "nothing shows " << text;
    return false;
}

TEST_F(Menu, ATapOnARowChoosesItAsReturnThere) {
    EXPECT_FALSE(menu.tap(160, 100));  // nothing up: not the menu's
    menu.openMenu(PortScreen::play);
    EXPECT_TRUE(tapOn(menu, "HELP"));
    EXPECT_EQ(menu.page(), Page::help);
    EXPECT_EQ(menu.helpPage(), 0);
    // Help turns by the side tapped; its closing line goes back to the menu.
    EXPECT_TRUE(menu.tap(300, 100));
    EXPECT_EQ(menu.helpPage(), 1);
    EXPECT_TRUE(menu.tap(10, 100));
    EXPECT_EQ(menu.helpPage(), 0);
    EXPECT_TRUE(tapOn(menu, "ESC BACK"));
    EXPECT_EQ(menu.page(), Page::main);
    EXPECT_EQ(menu.item(), "HELP");

    // The volume steps by the half of its row tapped; mute toggles.
    const int volume = menu.choices().volume;
    tapOn(menu, "VOLUME");
    EXPECT_EQ(menu.choices().volume, volume - PortMenu::volumeStep);
    EXPECT_TRUE(menu.tap(33 * 8 - 4, 7 * 8 + 4));  // the right end of the volume's row
    EXPECT_EQ(menu.choices().volume, volume);
    tapOn(menu, "MUTE");
    EXPECT_TRUE(menu.choices().mute);
    EXPECT_EQ(menu.takeActions().size(), 3u);

    // The hall of fame's entries by their rows; the one tapped is watched.
    menu.setHallOfFame([] {
        return std::vector<MenuHallLine>{{"1. 1234 POINTS 310 SECTORS", ""}, {"2. 640 POINTS 220 SECTORS", ""}};
    });
    tapOn(menu, "HALL OF FAME");
    EXPECT_EQ(menu.page(), Page::hallOfFame);
    EXPECT_TRUE(tapOn(menu, "2. 640 POINTS"));
    EXPECT_EQ(menu.takeActions(), (std::vector<MenuAction>{{Kind::watch, {}, 1}}));
    EXPECT_FALSE(menu.suspends());

    // Off the panel goes back; RESUME plays on; QUIT asks to end.
    menu.openMenu(PortScreen::play);
    EXPECT_TRUE(menu.tap(2, 2));
    EXPECT_FALSE(menu.suspends());
    menu.openMenu(PortScreen::play);
    tapOn(menu, "RESUME");
    EXPECT_FALSE(menu.suspends());
    menu.openMenu(PortScreen::play);
    tapOn(menu, "QUIT");
    EXPECT_EQ(menu.takeActions(), (std::vector<MenuAction>{{Kind::quit, {}, 0}}));
    // PAUSED: any tap plays on.
    menu.pause(PortScreen::play);
    EXPECT_TRUE(menu.tap(160, 100));
    EXPECT_FALSE(menu.suspends());
}

TEST_F(Menu, KeysAreReboundByTaps) {
    menu.openMenu(PortScreen::play);
    tapOn(menu, "KEYS");
    EXPECT_EQ(menu.page(), Page::keys);
    // The screen's name turns by the side tapped.
    EXPECT_TRUE(menu.tap(300, 3 * 8 + 4));
    EXPECT_TRUE(shows("\x1b THE COLOUR QUESTION \x1a"));
    EXPECT_TRUE(menu.tap(20, 3 * 8 + 4));
    EXPECT_TRUE(shows("\x1b IN PLAY \x1a"));
    // SLOWER chosen by a tap, a key added to it by another; a tap while it waits gives up.
    tapOn(menu, "SLOWER");
    EXPECT_FALSE(shows("PRESS THE KEY"));
    tapOn(menu, "SLOWER");
    EXPECT_TRUE(shows("PRESS THE KEY FOR SLOWER"));
    EXPECT_TRUE(menu.tap(160, 100));
    EXPECT_FALSE(shows("PRESS THE KEY"));
    tapOn(menu, "SLOWER");
    keys({"d"});
    EXPECT_EQ(menu.bindings().gameKey(PadScreen::play, key("d")), key("left"));
    EXPECT_EQ(menu.takeActions().size(), 1u);
    // Its closing lines go back to the menu.
    tapOn(menu, "ESC BACK");
    EXPECT_EQ(menu.page(), Page::main);
}

// A hall that cannot be read is not an empty one: the page says why, and that is all it says.
TEST_F(Menu, TheHallOfFameSaysWhenItCannotBeRead) {
    bool damaged = true;
    menu.setHallOfFame([&] {
        if (damaged)
            menu.hallOfFameTrouble(
                "the hall of fame '/home/p/.local/share/quorevan/scores' is damaged at line 2 (no score)");
        return std::vector<MenuHallLine>{};
    });
    menu.keyPress(press("escape"), PortScreen::gameOver);
    toItem("HALL OF FAME");
    keys({"return"}, PortScreen::gameOver);
    EXPECT_TRUE(shows("IT CANNOT BE READ:"));
    EXPECT_TRUE(shows("DAMAGED AT LINE 2"));
    EXPECT_TRUE(shows("/QUOREVAN/SCO"));
    EXPECT_FALSE(shows("NO GAMES KEPT YET."));
    // Mended meanwhile: the next look finds it empty.
    keys({"escape"}, PortScreen::gameOver);
    damaged = false;
    keys({"return"}, PortScreen::gameOver);
    EXPECT_TRUE(shows("NO GAMES KEPT YET."));
    EXPECT_FALSE(shows("IT CANNOT BE READ:"));
}

// More games than the panel has rows: the one chosen is always among those shown, and the
// panel shows as many as it has rows.
TEST_F(Menu, TheChosenGameOfTheHallIsAlwaysOnThePanel) {
    std::vector<std::string> games;
    for (int i = 1; i <= 20; ++i) games.push_back("GAME " + std::to_string(i) + (i < 10 ? " " : "") + " ENTRY");
    menu.setHallOfFame([&] {
        std::vector<MenuHallLine> lines;
        for (const std::string& game : games) lines.push_back({game, ""});
        return lines;
    });
    menu.keyPress(press("escape"), PortScreen::gameOver);
    toItem("HALL OF FAME");
    keys({"return"}, PortScreen::gameOver);
    for (int chosen = 0; chosen < 20; ++chosen) {
        ASSERT_TRUE(menu.overlay(picture, shown));
        int rows = 0;
        bool seen = false;
        for (int r = 1; r <= textRows; ++r) {
            const std::string line = textAt(shown, r);
            for (int i = 0; i < 20; ++i) {
                if (line.find(games[static_cast<std::size_t>(i)]) == std::string::npos) continue;
                ++rows;
                seen = seen || i == chosen;
            }
        }
        EXPECT_TRUE(seen) << "game " << chosen + 1 << " is chosen but not shown";
        EXPECT_EQ(rows, 15) << "with game " << chosen + 1 << " chosen";
        keys({"down"}, PortScreen::gameOver);
    }
    keys({"return"}, PortScreen::gameOver);
    EXPECT_EQ(menu.takeActions(), (std::vector<MenuAction>{{Kind::watch, {}, 19}}));
}

TEST_F(Menu, WhatItShowsChangesItsRevision) {
    auto last = menu.revision();
    // Compares with the revision of the last call and then remembers the new one, so each check
    // covers just the presses since the check before. Calling it twice in a row would give false
    // the second time.
    const auto changes = [&] {
        const bool changed = menu.revision() != last;
        last = menu.revision();
        return changed;
    };
    menu.keyPress(press("6"), PortScreen::play);
    EXPECT_FALSE(changes());
    menu.keyPress(press("escape"), PortScreen::play);
    EXPECT_TRUE(changes());
    menu.keyPress(press("down"), PortScreen::play);
    EXPECT_TRUE(changes());
    // A key without meaning here is taken but leaves the picture alone, so the host has no reason
    // to draw again.
    menu.keyPress(press("x"), PortScreen::play);
    EXPECT_FALSE(changes());
    menu.keyPress(press("right"), PortScreen::play);
    EXPECT_TRUE(changes());
    menu.keyPress(press("escape"), PortScreen::play);
    EXPECT_TRUE(changes());
}

TEST_F(Menu, GuideOpensItAndStartHeldDoesWhileATapIsStillTheGamesStart) {
    using Change = PortMenu::PadChange;
    // Guide: the menu, and its release goes nowhere.
    EXPECT_TRUE(menu.padButton(1, PadButton::guide, true, 0, PortScreen::play).empty());
    EXPECT_EQ(menu.page(), Page::main);
    EXPECT_TRUE(menu.padButton(1, PadButton::guide, false, 10, PortScreen::play).empty());
    menu.keyPress(press("escape"), PortScreen::play);

    // Start tapped: held back, then pressed and let go at once.
    EXPECT_TRUE(menu.padButton(1, PadButton::start, true, 1000, PortScreen::play).empty());
    EXPECT_EQ(menu.nextDeadline(), 1000 + PortMenu::startHoldNanoseconds);
    menu.tick(1000 + PortMenu::startHoldNanoseconds - 1);
    EXPECT_FALSE(menu.suspends());
    EXPECT_EQ(menu.padButton(1, PadButton::start, false, 2000, PortScreen::play),
              (std::vector<Change>{{PadButton::start, true}, {PadButton::start, false}}));
    EXPECT_EQ(menu.nextDeadline(), std::nullopt);

    // Start held: the menu, and nothing for the game.
    menu.padButton(1, PadButton::start, true, 5000, PortScreen::gameOver);
    menu.tick(5000 + PortMenu::startHoldNanoseconds);
    EXPECT_EQ(menu.page(), Page::main);
    EXPECT_EQ(menu.nextDeadline(), std::nullopt);
    EXPECT_TRUE(menu.padButton(1, PadButton::start, false, 9000, PortScreen::gameOver).empty());

    // While it is up the buttons go to the pad, through the menu's own map.
    EXPECT_EQ(menu.padButton(1, PadButton::down, true, 9100, PortScreen::gameOver),
              (std::vector<Change>{{PadButton::down, true}}));
    const PadMap players = defaultPadMap();
    Gamepad pad;
    const std::vector<PadKey> typed = pad.button(PadButton::down, true, PadScreen::gameOver, menu.padMap(players));
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].text, key("down"));
    EXPECT_EQ(menu.keyPress(fromPad(script::nameOfKey(*typed[0].text)), PortScreen::gameOver), taken);
    EXPECT_EQ(menu.item(), "VOLUME");
    for (const PadButton b : {PadButton::b, PadButton::back, PadButton::start, PadButton::guide})
        EXPECT_EQ(menu.padMap(players).keyFor(PadScreen::play, b), key("escape"));
    EXPECT_EQ(menu.padMap(players).keyFor(PadScreen::instructions, PadButton::a), key("return"));
    menu.keyPress(fromPad("escape"), PortScreen::gameOver);
    EXPECT_FALSE(menu.suspends());
    EXPECT_EQ(&menu.padMap(players), &players);

    // Other buttons pass as they are; two pads hold Start apart.
    EXPECT_EQ(menu.padButton(1, PadButton::a, true, 10000, PortScreen::play),
              (std::vector<Change>{{PadButton::a, true}}));
    EXPECT_EQ(menu.padButton(1, PadButton::a, false, 10001, PortScreen::play),
              (std::vector<Change>{{PadButton::a, false}}));
    menu.padButton(1, PadButton::start, true, 20000, PortScreen::play);
    menu.padButton(2, PadButton::start, true, 20100, PortScreen::play);
    EXPECT_EQ(menu.nextDeadline(), 20000 + PortMenu::startHoldNanoseconds);
    menu.padGone(1);
    EXPECT_EQ(menu.nextDeadline(), 20100 + PortMenu::startHoldNanoseconds);
}

// Start pressed, and within its hold the menu opened some other way: letting Start go is no
// tap for the game, nor an Esc through the menu that would close it again.
TEST_F(Menu, StartLetGoAfterTheMenuOpenedLeavesItOpen) {
    for (const bool byPadGuide : {false, true}) {
        EXPECT_TRUE(menu.padButton(1, PadButton::start, true, 1000, PortScreen::play).empty());
        if (byPadGuide) {
            EXPECT_TRUE(menu.padButton(2, PadButton::guide, true, 1100, PortScreen::play).empty());
        } else {
            menu.keyPress(press("escape"), PortScreen::play);
        }
        ASSERT_EQ(menu.page(), Page::main);
        menu.tick(1200);
        const std::vector<PortMenu::PadChange> changes =
            menu.padButton(1, PadButton::start, false, 1300, PortScreen::play);
        EXPECT_TRUE(changes.empty()) << "the held-back tap went on, " << changes.size() << " changes";
        EXPECT_EQ(menu.page(), Page::main);
        EXPECT_TRUE(menu.suspends());
        menu.tick(1000 + 2 * PortMenu::startHoldNanoseconds);
        EXPECT_EQ(menu.page(), Page::main);
        if (byPadGuide) menu.padButton(2, PadButton::guide, false, 1400, PortScreen::play);
        menu.keyPress(press("escape"), PortScreen::play);
        EXPECT_FALSE(menu.suspends());
    }
}

TEST_F(Menu, AnyButtonEndsThePauseAndGoesNoFurther) {
    menu.pause(PortScreen::play);
    EXPECT_TRUE(menu.padButton(1, PadButton::a, true, 0, PortScreen::play).empty());
    EXPECT_FALSE(menu.suspends());
    // The release belongs to the press that ended the pause. Passing it on would give the game a
    // release it saw no press for; the next press goes through as usual.
    EXPECT_TRUE(menu.padButton(1, PadButton::a, false, 1, PortScreen::play).empty());
    EXPECT_EQ(menu.padButton(1, PadButton::a, true, 2, PortScreen::play),
              (std::vector<PortMenu::PadChange>{{PadButton::a, true}}));
}

// The game reads the key it was given, so a recording holds that key, whatever the binding.
class MenuBindings : public testing::GameFixture {};

TEST_F(MenuBindings, ARecordingHoldsTheKeysTheGameRead) {
    StringSink sink;
    Recorder recorder(sink, "");
    m().keyboard.observeReads(&recorder);
    KeyBindings bindings;
    bindings.bind(PadScreen::play, key("w"), key("up"));
    PortMenu menu(bound(bindings));
    const KeyOutcome outcome = menu.keyPress(press("w"), PortScreen::play);
    ASSERT_FALSE(outcome.taken);
    m().keyboard.type(outcome.give);
    EXPECT_EQ(frame(), GameFlow::continues);
    EXPECT_EQ(g().climb, -2);
    recorder.finish();
    EXPECT_NE(sink.text.find("up"), std::string::npos) << sink.text;
    EXPECT_EQ(sink.text.find('w'), std::string::npos) << sink.text;
    m().keyboard.observeReads(nullptr);
}

}  // namespace
}  // namespace quorevan::host
