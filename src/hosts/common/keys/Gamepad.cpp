/*
 * Turns a gamepad's button and stick movements into key presses and releases, with the text of a
 * press looked up in a map by screen and button. The screen comes from the tracker, which goes by
 * the game's phase first and by the text cursor's row only before a game has begun. The gamepad
 * object remembers which buttons are down and which way the stick points, so a state reported
 * again gives no key. The map is read at the press alone: a screen change while a button is held
 * neither retypes nor releases it.
 */
#include "hosts/common/keys/Gamepad.hpp"

#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "hosts/script/KeyNames.hpp"
#include "platform/Screen.hpp"

namespace quorevan::host {

namespace {

// Indexed by the value of PadButton, so the order must follow the enum: "dpup" is entry 11 because
// PadButton::up is 11.
constexpr std::array<std::string_view, padButtons> buttonNames = {"a",
                                                                  "b",
                                                                  "x",
                                                                  "y",
                                                                  "back",
                                                                  "guide",
                                                                  "start",
                                                                  "leftstick",
                                                                  "rightstick",
                                                                  "leftshoulder",
                                                                  "rightshoulder",
                                                                  "dpup",
                                                                  "dpdown",
                                                                  "dpleft",
                                                                  "dpright"};

// In the order of PadScreen, since the lookups below cast between index and enum both ways.
constexpr std::array<std::string_view, padScreens> screenNames = {"question", "instructions", "play", "gameover"};

// The text cursor's row while the instruction page waits (after its last line), and during
// the launch that follows it (after "GOOD LUCK !").
constexpr int instructionsCursorRow = 25;
constexpr int launchCursorRow = 11;

// The stick's directions have codes of their own, apart from the D-pad's buttons.
constexpr std::int64_t stickCodeBase = 100;

}  // namespace

// The match is exact, case included: "gameover" is found, "gameOver" is not.
std::optional<PadScreen> padScreenNamed(std::string_view name) {
    for (std::size_t i = 0; i < screenNames.size(); ++i) {
        if (screenNames[i] == name) return static_cast<PadScreen>(i);
    }
    return std::nullopt;
}

std::string_view padButtonName(PadButton button) { return buttonNames[static_cast<std::size_t>(button)]; }

std::optional<PadButton> padButtonNamed(std::string_view name) {
    for (std::size_t i = 0; i < buttonNames.size(); ++i) {
        if (buttonNames[i] == name) return static_cast<PadButton>(i);
    }
    return std::nullopt;
}

std::string_view padScreenName(PadScreen screen) { return screenNames[static_cast<std::size_t>(screen)]; }

// What is not set here stays without a key, such as the shoulder buttons during play.
PadMap defaultPadMap() {
    PadMap map;
    map.set(PadScreen::question, PadButton::a, KeyText::character('y'));
    map.set(PadScreen::question, PadButton::b, KeyText::character('n'));
    // The loop takes in the four directions too, so a push of the stick also leaves the page:
    // stick() looks its direction up under the same PadButton.
    for (int b = 0; b < padButtons; ++b)
        map.set(PadScreen::instructions, static_cast<PadButton>(b), script::keyNamed("space"));
    map.set(PadScreen::play, PadButton::up, script::keyNamed("up"));
    map.set(PadScreen::play, PadButton::down, script::keyNamed("down"));
    map.set(PadScreen::play, PadButton::left, script::keyNamed("left"));
    map.set(PadScreen::play, PadButton::right, script::keyNamed("right"));
    map.set(PadScreen::play, PadButton::a, script::keyNamed("space"));
    map.set(PadScreen::play, PadButton::start, KeyText::character('a'));
    map.set(PadScreen::play, PadButton::back, KeyText::character('*'));
    map.set(PadScreen::gameOver, PadButton::a, script::keyNamed("return"));
    map.set(PadScreen::gameOver, PadButton::start, script::keyNamed("return"));
    map.set(PadScreen::gameOver, PadButton::b, KeyText::character('x'));
    map.set(PadScreen::gameOver, PadButton::back, KeyText::character('x'));
    return map;
}

// The phase has to be settled before the cursor is looked at: once a game has begun, the cursor's
// row no longer counts until startUp() is called again.
PadScreen PadScreenTracker::screenNow(const Screen& screen) const {
    switch (phase_) {
        case Phase::inGame: return PadScreen::play;
        case Phase::afterGame: return PadScreen::gameOver;
        case Phase::beforeGame: break;
    }
    if (screen.cursorRow() == instructionsCursorRow) return PadScreen::instructions;
    // Keys pressed during the launch are read by the game's first frames.
    if (screen.cursorRow() == launchCursorRow) return PadScreen::play;
    return PadScreen::question;
}

// Gives one key when the button changes state and an empty list otherwise. The release carries the
// same code as the press, whatever the screen is by then, so a host can pair the two.
std::vector<PadKey> Gamepad::button(PadButton button, bool down, PadScreen screen, const PadMap& map) {
    bool& held = down_[static_cast<std::size_t>(button)];
    if (held == down) return {};
    held = down;
    const auto code = static_cast<std::int64_t>(button);
    if (!down) return {PadKey{false, code, std::nullopt}};
    // A button without a key on this screen still reports its press, with an empty text.
    return {PadKey{true, code, map.keyFor(screen, button)}};
}

std::vector<PadKey> Gamepad::stick(int x, int y, PadScreen screen, const PadMap& map) {
    // How far the stick is pushed towards a direction, negative when it points the other way. A
    // positive y is down.
    const auto pushed = [&](PadButton direction) {
        switch (direction) {
            case PadButton::up: return -y;
            case PadButton::down: return y;
            case PadButton::left: return -x;
            default: return x;
        }
    };
    // The direction pushed furthest past the threshold, if any.
    std::optional<PadButton> furthest;
    // An exact diagonal goes to the horizontal axis: x = 20000, y = 20000 is right, because the
    // vertical test below wants strictly more.
    if (std::abs(x) >= std::abs(y) && std::abs(x) > stickOnTravel)
        furthest = x > 0 ? PadButton::right : PadButton::left;
    if (std::abs(y) > std::abs(x) && std::abs(y) > stickOnTravel) furthest = y > 0 ? PadButton::down : PadButton::up;

    std::optional<PadButton> next = stickDirection_;
    // The direction held lasts below the threshold that started it: right holds at x = 13000 and
    // ends at 12000. A stick thrown to the other side gives a negative push here, so the old
    // direction ends in the same call.
    if (next && pushed(*next) <= stickOffTravel) next.reset();
    // Another direction takes over only when pushed strictly further than the one held. From
    // right, x = 17000, y = 18000 turns to down; with both at 18000 right stays.
    if (furthest && (!next || pushed(*furthest) > pushed(*next))) next = furthest;
    if (next == stickDirection_) return {};

    std::vector<PadKey> keys;
    // The old direction goes up before the new one goes down, so two stick directions are not down
    // together. Right to down gives a release of code 114, then a press of 112.
    if (stickDirection_)
        keys.push_back({false, stickCodeBase + static_cast<std::int64_t>(*stickDirection_), std::nullopt});
    if (next) keys.push_back({true, stickCodeBase + static_cast<std::int64_t>(*next), map.keyFor(screen, *next)});
    stickDirection_ = next;
    return keys;
}

}  // namespace quorevan::host
