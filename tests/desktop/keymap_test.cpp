#include "hosts/desktop/KeyMap.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorevan::desktop {
namespace {

SDL_Keysym press(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE) {
    SDL_Keysym k{};
    k.sym = sym;
    k.scancode = scancode;
    k.mod = mod;
    return k;
}

std::string describe(const std::optional<KeyText>& key) {
    if (!key) return "none";
    std::string s;
    for (const char c : key->view()) s += c == 0 ? std::string("\\0") : std::string(1, c);
    return s;
}

TEST(KeyPresses, KeysWithoutTextGiveThePcKeyTexts) {
    struct Case {
        SDL_Keysym key;
        std::optional<KeyText> text;
    };
    const Case cases[] = {
        {press(SDLK_RETURN, SDL_SCANCODE_RETURN), KeyText::character('\r')},
        {press(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER), KeyText::character('\r')},
        {press(SDLK_UP, SDL_SCANCODE_UP), KeyText::extended('H')},
        {press(SDLK_DOWN, SDL_SCANCODE_DOWN), KeyText::extended('P')},
        {press(SDLK_LEFT, SDL_SCANCODE_LEFT), KeyText::extended('K')},
        {press(SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_SHIFT), KeyText::extended('M')},
        {press(SDLK_HOME, SDL_SCANCODE_HOME), KeyText::extended('G')},
        {press(SDLK_DELETE, SDL_SCANCODE_DELETE), KeyText::extended('S')},
        {press(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), KeyText::character(27)},
        {press(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE), KeyText::character(8)},
        {press(SDLK_TAB, SDL_SCANCODE_TAB), KeyText::character(9)},
        {press(SDLK_F1, SDL_SCANCODE_F1), KeyText::extended(';')},
        {press(SDLK_F7, SDL_SCANCODE_F7), KeyText::extended('A')},  // the PC's F7 pauses the game too
        {press(SDLK_F10, SDL_SCANCODE_F10), KeyText::extended('D')},
        // Printable keys type text instead, and keys the PC had no code for give nothing.
        {press(SDLK_a, SDL_SCANCODE_A), std::nullopt},
        {press(SDLK_6, SDL_SCANCODE_6), std::nullopt},
        {press(SDLK_SPACE, SDL_SCANCODE_SPACE), std::nullopt},
        {press(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT), std::nullopt},
        {press(SDLK_F12, SDL_SCANCODE_F12), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(keyTextForPress(c.key)), describe(c.text)) << c.key.sym;
}

TEST(KeyPresses, KeypadFollowsNumLock) {
    struct Case {
        SDL_Scancode code;
        SDL_Keycode sym;
        std::optional<KeyText> withoutNumLock;
    };
    const Case cases[] = {
        {SDL_SCANCODE_KP_8, SDLK_KP_8, KeyText::extended('H')},
        {SDL_SCANCODE_KP_2, SDLK_KP_2, KeyText::extended('P')},
        {SDL_SCANCODE_KP_4, SDLK_KP_4, KeyText::extended('K')},
        {SDL_SCANCODE_KP_6, SDLK_KP_6, KeyText::extended('M')},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, KeyText::extended('G')},
        {SDL_SCANCODE_KP_3, SDLK_KP_3, KeyText::extended('Q')},
        {SDL_SCANCODE_KP_0, SDLK_KP_0, KeyText::extended('R')},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KeyText::extended('S')},
        {SDL_SCANCODE_KP_5, SDLK_KP_5, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(keyTextForPress(press(c.sym, c.code))), describe(c.withoutNumLock)) << c.code;
        // With Num Lock on the digit comes as typed text; the press itself gives nothing.
        EXPECT_EQ(describe(keyTextForPress(press(c.sym, c.code, KMOD_NUM))), "none") << c.code;
    }
    // Some desktops report the keypad's cursor meaning as the key; its place decides.
    EXPECT_EQ(describe(keyTextForPress(press(SDLK_UP, SDL_SCANCODE_KP_8, KMOD_NUM))), "none");
}

TEST(KeyPresses, HostKeysAreAltEnterF11F12AndPrintScreen) {
    const std::pair<SDL_Keysym, HostKey> cases[] = {
        {press(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT), HostKey::toggleFullscreen},
        {press(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT), HostKey::toggleFullscreen},
        {press(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_LALT), HostKey::toggleFullscreen},
        {press(SDLK_F11, SDL_SCANCODE_F11), HostKey::toggleFullscreen},
        {press(SDLK_F11, SDL_SCANCODE_F11, KMOD_SHIFT), HostKey::toggleFullscreen},
        {press(SDLK_F12, SDL_SCANCODE_F12), HostKey::screenshot},
        {press(SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN), HostKey::screenshot},
        {press(SDLK_RETURN, SDL_SCANCODE_RETURN), HostKey::none},
        {press(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_CTRL), HostKey::none},
        {press(SDLK_F10, SDL_SCANCODE_F10), HostKey::none},
    };
    for (const auto& [key, host] : cases) {
        EXPECT_EQ(hostKeyFor(desktopKeyPress(key)), host) << key.sym << " " << key.mod;
    }
}

// The port layers hear every key by one name whatever the desktop's layout or shift state.
TEST(KeyPresses, EachPressHasTheNameAPortLayerHearsItBy) {
    struct Case {
        SDL_Keysym key;
        const char* name;
        bool ctrl;
        bool typesAtThePress;
    };
    const Case cases[] = {
        {press(SDLK_q, SDL_SCANCODE_Q, KMOD_LCTRL), "q", true, false},
        {press(SDLK_q, SDL_SCANCODE_Q, KMOD_LSHIFT), "q", false, false},
        {press(SDLK_SPACE, SDL_SCANCODE_SPACE), "space", false, false},
        {press(SDLK_6, SDL_SCANCODE_6), "6", false, false},
        {press(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), "escape", false, true},
        {press(SDLK_RETURN, SDL_SCANCODE_RETURN), "return", false, true},
        {press(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER), "return", false, true},
        {press(SDLK_RIGHT, SDL_SCANCODE_RIGHT), "right", false, true},
        {press(SDLK_F1, SDL_SCANCODE_F1), "f1", false, true},
        {press(SDLK_F11, SDL_SCANCODE_F11), "f11", false, false},
        {press(SDLK_F12, SDL_SCANCODE_F12), "f12", false, false},
        {press(SDLK_PAUSE, SDL_SCANCODE_PAUSE), "pause", false, false},
        {press(SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN), "printscreen", false, false},
        {press(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT), "", false, false},
    };
    for (const Case& c : cases) {
        const host::KeyPress p = desktopKeyPress(c.key);
        EXPECT_EQ(p.name, c.name) << c.key.sym;
        EXPECT_EQ(p.ctrl, c.ctrl) << c.key.sym;
        EXPECT_EQ(p.text.has_value(), c.typesAtThePress) << c.key.sym;
    }
}

}  // namespace
}  // namespace quorevan::desktop
