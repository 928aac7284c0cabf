#include "hosts/common/menu/GameKeys.hpp"

#include <algorithm>
#include <array>

#include "hosts/script/KeyNames.hpp"

namespace quorevan::host {

namespace {

constexpr KeyText character(char c) { return KeyText::character(c); }
constexpr KeyText scan(char c) { return KeyText::extended(c); }

constexpr std::array<KeyText, 1> yes = {character('y')};
constexpr std::array<KeyText, 1> no = {character('n')};
constexpr std::array<GameAction, 2> question = {{{"COLOUR", yes}, {"GREY", no}}};

constexpr std::array<GameAction, 1> instructions = {{{"START", {}}}};

constexpr std::array<KeyText, 2> faster = {scan('M'), character('6')};
constexpr std::array<KeyText, 2> slower = {scan('K'), character('4')};
constexpr std::array<KeyText, 2> climb = {scan('H'), character('8')};
constexpr std::array<KeyText, 2> sink = {scan('P'), character('2')};
constexpr std::array<KeyText, 1> fire = {character(' ')};
constexpr std::array<KeyText, 1> pause = {character('a')};
constexpr std::array<KeyText, 1> end = {character('*')};
constexpr std::array<GameAction, 7> play = {{{"FASTER", faster},
                                             {"SLOWER", slower},
                                             {"CLIMB", climb},
                                             {"SINK", sink},
                                             {"FIRE", fire},
                                             {"PAUSE", pause},
                                             {"END GAME", end}}};

constexpr std::array<KeyText, 1> again = {character('\r')};
constexpr std::array<KeyText, 1> leave = {character('x')};
constexpr std::array<GameAction, 2> gameOver = {{{"PLAY AGAIN", again}, {"LEAVE", leave}}};

}  // namespace

std::span<const GameAction> gameActions(PadScreen screen) {
    switch (screen) {
        case PadScreen::question: return question;
        case PadScreen::instructions: return instructions;
        case PadScreen::play: return play;
        case PadScreen::gameOver: break;
    }
    return gameOver;
}

std::optional<std::size_t> actionOf(PadScreen screen, KeyText gameKey) {
    if (gameKey.empty()) return std::nullopt;
    switch (screen) {
        case PadScreen::question:
            if (gameKey.is('y') || gameKey.is('Y')) return 0;
            if (gameKey.is('n') || gameKey.is('N')) return 1;
            return std::nullopt;
        case PadScreen::instructions: return 0;
        case PadScreen::play:
            switch (gameKey.last()) {
                case '6':
                case 'M': return 0;
                case '4':
                case 'K': return 1;
                case '8':
                case 'H': return 2;
                case '2':
                case 'P': return 3;
                case ' ': return 4;
                case 'a':
                case 'A': return 5;
                case '*': return 6;
                default: return std::nullopt;
            }
        case PadScreen::gameOver: break;
    }
    if (gameKey.is('\r')) return 0;
    if (gameKey.is('x') || gameKey.is('X')) return 1;
    return std::nullopt;
}

std::vector<std::vector<KeyText>> keysOfActions(PadScreen screen, const KeyBindings& bindings) {
    const std::span<const GameAction> actions = gameActions(screen);
    std::vector<std::vector<KeyText>> keys(actions.size());
    const auto add = [&](KeyText pressed, std::optional<std::size_t> only) {
        const auto action = actionOf(screen, bindings.gameKey(screen, pressed).value_or(KeyText::none()));
        if (!action || (only && action != only)) return;
        std::vector<KeyText>& list = keys[*action];
        if (std::find(list.begin(), list.end(), pressed) == list.end()) list.push_back(pressed);
    };
    // Each action's own keys first, then the keys that came to it from elsewhere.
    for (std::size_t i = 0; i < actions.size(); ++i) {
        for (const KeyText k : actions[i].keys) add(k, i);
    }
    for (const GameAction& action : actions) {
        for (const KeyText k : action.keys) add(k, std::nullopt);
    }
    for (const KeyBindings::Binding& b : bindings.all()) {
        if (b.screen == screen) add(b.pressed, std::nullopt);
    }
    return keys;
}

std::string keyCapName(KeyText key) {
    if (key.empty()) return {};
    if (key.length == 2) {
        switch (key.last()) {
            case 'H': return "\x18";
            case 'P': return "\x19";
            case 'M': return "\x1a";
            case 'K': return "\x1b";
            default: break;
        }
    }
    if (key.length == 1) {
        const char c = key.chars[0];
        if (c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c - 'a' + 'A'));
        if (c >= 'A' && c <= 'Z') return "SHIFT+" + std::string(1, c);
        if (c > ' ' && c < 127) return std::string(1, c);
    }
    std::string name = script::nameOfKey(key);
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
}

std::string keyCapNames(const std::vector<KeyText>& keys) {
    std::string names;
    for (const KeyText k : keys) {
        if (!names.empty()) names += ' ';
        names += keyCapName(k);
    }
    return names;
}

}  // namespace quorevan::host
