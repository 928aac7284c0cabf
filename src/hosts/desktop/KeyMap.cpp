#include "hosts/desktop/KeyMap.hpp"

#include "hosts/common/keys/PcKeys.hpp"

namespace quorevan::desktop {

namespace {

using host::PcKey;
using host::pcKeyText;

// The cursor block (and the keypad without Num Lock).
std::optional<KeyText> navigationKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_HOME: return pcKeyText(PcKey::home);
        case SDLK_UP: return pcKeyText(PcKey::up);
        case SDLK_PAGEUP: return pcKeyText(PcKey::pageUp);
        case SDLK_LEFT: return pcKeyText(PcKey::left);
        case SDLK_RIGHT: return pcKeyText(PcKey::right);
        case SDLK_END: return pcKeyText(PcKey::end);
        case SDLK_DOWN: return pcKeyText(PcKey::down);
        case SDLK_PAGEDOWN: return pcKeyText(PcKey::pageDown);
        case SDLK_INSERT: return pcKeyText(PcKey::insert);
        case SDLK_DELETE: return pcKeyText(PcKey::del);
        default: return std::nullopt;
    }
}

// The keypad's keys as their cursor-block twins, by position: it matters not what the
// layout prints on them.
std::optional<KeyText> keypadWithoutNumLock(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_KP_7: return navigationKey(SDLK_HOME);
        case SDL_SCANCODE_KP_8: return navigationKey(SDLK_UP);
        case SDL_SCANCODE_KP_9: return navigationKey(SDLK_PAGEUP);
        case SDL_SCANCODE_KP_4: return navigationKey(SDLK_LEFT);
        case SDL_SCANCODE_KP_6: return navigationKey(SDLK_RIGHT);
        case SDL_SCANCODE_KP_1: return navigationKey(SDLK_END);
        case SDL_SCANCODE_KP_2: return navigationKey(SDLK_DOWN);
        case SDL_SCANCODE_KP_3: return navigationKey(SDLK_PAGEDOWN);
        case SDL_SCANCODE_KP_0: return navigationKey(SDLK_INSERT);
        case SDL_SCANCODE_KP_PERIOD: return navigationKey(SDLK_DELETE);
        default: return std::nullopt;
    }
}

bool isKeypadDigitOrPoint(SDL_Scancode code) {
    return (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_0) || code == SDL_SCANCODE_KP_PERIOD;
}

}  // namespace

HostKey hostKeyFor(const host::KeyPress& press) {
    if (press.name == "f11" || (press.name == "return" && press.alt)) return HostKey::toggleFullscreen;
    if (press.name == "f12" || press.name == "printscreen") return HostKey::screenshot;
    return HostKey::none;
}

host::KeyPress desktopKeyPress(const SDL_Keysym& key) {
    host::KeyPress press;
    press.text = keyTextForPress(key);
    press.ctrl = (key.mod & KMOD_CTRL) != 0;
    press.alt = (key.mod & KMOD_ALT) != 0;
    press.shift = (key.mod & KMOD_SHIFT) != 0;
    std::string_view own;
    switch (key.sym) {
        case SDLK_F11: own = "f11"; break;
        case SDLK_F12: own = "f12"; break;
        case SDLK_PRINTSCREEN: own = "printscreen"; break;
        case SDLK_PAUSE: own = "pause"; break;
        default: break;
    }
    // A printable key by the character it bears unshifted (its text comes later, and may differ).
    const bool printable = key.sym >= ' ' && key.sym < 127;
    const std::optional<KeyText> named =
        press.text ? press.text
                   : (printable ? std::optional(KeyText::character(static_cast<char>(key.sym))) : std::nullopt);
    press.name = host::portKeyName(named, own);
    return press;
}

std::optional<KeyText> keyTextForPress(const SDL_Keysym& key) {
    if (isKeypadDigitOrPoint(key.scancode)) {
        // With Num Lock on these type their digits as text.
        if ((key.mod & KMOD_NUM) != 0) return std::nullopt;
        return keypadWithoutNumLock(key.scancode);
    }
    switch (key.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return pcKeyText(PcKey::enter);
        case SDLK_ESCAPE: return pcKeyText(PcKey::escape);
        case SDLK_BACKSPACE: return pcKeyText(PcKey::backspace);
        case SDLK_TAB: return pcKeyText(PcKey::tab);
        default: break;
    }
    if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10) {
        return pcKeyText(static_cast<PcKey>(static_cast<int>(PcKey::f1) + (key.sym - SDLK_F1)));
    }
    return navigationKey(key.sym);
}

}  // namespace quorevan::desktop
