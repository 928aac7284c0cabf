#include "hosts/desktop/KeyMap.hpp"

namespace quorevan::desktop {

namespace {

KeyText extended(char scanLetter) { return KeyText::extended(scanLetter); }

// The scan-code letters the PC gives for the cursor block (and the keypad without Num Lock).
std::optional<KeyText> navigationKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_HOME: return extended('G');
        case SDLK_UP: return extended('H');
        case SDLK_PAGEUP: return extended('I');
        case SDLK_LEFT: return extended('K');
        case SDLK_RIGHT: return extended('M');
        case SDLK_END: return extended('O');
        case SDLK_DOWN: return extended('P');
        case SDLK_PAGEDOWN: return extended('Q');
        case SDLK_INSERT: return extended('R');
        case SDLK_DELETE: return extended('S');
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

HostKey hostKeyFor(const SDL_Keysym& key) {
    if (key.sym == SDLK_F11) return HostKey::toggleFullscreen;
    if ((key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT) != 0) {
        return HostKey::toggleFullscreen;
    }
    return HostKey::none;
}

std::optional<KeyText> keyTextForPress(const SDL_Keysym& key) {
    if (isKeypadDigitOrPoint(key.scancode)) {
        // With Num Lock on these type their digits as text.
        if ((key.mod & KMOD_NUM) != 0) return std::nullopt;
        return keypadWithoutNumLock(key.scancode);
    }
    switch (key.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyText::character('\r');
        case SDLK_ESCAPE: return KeyText::character(27);
        case SDLK_BACKSPACE: return KeyText::character(8);
        case SDLK_TAB: return KeyText::character(9);
        default: break;
    }
    if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10) {
        // F1 is scan code 59, ";", and the rest follow it.
        return extended(static_cast<char>(';' + (key.sym - SDLK_F1)));
    }
    return navigationKey(key.sym);
}

}  // namespace quorevan::desktop
