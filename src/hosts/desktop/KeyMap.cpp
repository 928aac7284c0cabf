#include "hosts/desktop/KeyMap.hpp"

#include <array>

namespace quorevan::desktop {

namespace {

// Code page 437 from 128 to 175: the accented letters and signs of the PC's keyboards.
constexpr std::array<char16_t, 48> upperPage = {u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï',
                                                u'î', u'ì', u'Ä', u'Å', u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û', u'ù',
                                                u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥', u'₧', u'ƒ', u'á', u'í', u'ó', u'ú',
                                                u'ñ', u'Ñ', u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼', u'¡', u'«', u'»'};

// The few signs of the page's upper rows that keyboards type.
struct Sign {
    char16_t codePoint;
    unsigned char pc;
};
constexpr std::array<Sign, 7> signs = {
    {{u'ß', 225}, {u'µ', 230}, {u'±', 241}, {u'÷', 246}, {u'°', 248}, {u'·', 250}, {u'²', 253}}};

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

std::optional<unsigned char> pcCharacter(char32_t codePoint) {
    if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<unsigned char>(codePoint);
    for (std::size_t i = 0; i < upperPage.size(); ++i) {
        if (upperPage[i] == codePoint) return static_cast<unsigned char>(128 + i);
    }
    for (const Sign& s : signs) {
        if (s.codePoint == codePoint) return s.pc;
    }
    return std::nullopt;
}

std::vector<KeyText> typedTexts(std::string_view utf8) {
    std::vector<KeyText> keys;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > utf8.size()) {
            ++i;  // not UTF-8: skip the byte
            continue;
        }
        char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            valid = valid && (next & 0xC0) == 0x80;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        i += valid ? static_cast<std::size_t>(length) : 1;
        if (!valid) continue;
        if (const auto pc = pcCharacter(codePoint)) keys.push_back(KeyText::character(static_cast<char>(*pc)));
    }
    return keys;
}

}  // namespace quorevan::desktop
