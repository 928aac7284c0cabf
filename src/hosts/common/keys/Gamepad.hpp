#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/KeyText.hpp"

namespace quorevan {
class Screen;
}

namespace quorevan::host {

// A gamepad's buttons, in the order and under the names of SDL's game controllers (the
// browser's standard gamepad has the same ones).
enum class PadButton : std::uint8_t {
    a,
    b,
    x,
    y,
    back,
    guide,
    start,
    leftStick,
    rightStick,
    leftShoulder,
    rightShoulder,
    up,
    down,
    left,
    right,
};
inline constexpr int padButtons = 15;
std::string_view padButtonName(PadButton button);
std::optional<PadButton> padButtonNamed(std::string_view name);

// The screens that read the gamepad differently. Everything between the instruction page and
// the game-over screen (the launch, play, a pause, the explosion) is play.
enum class PadScreen : std::uint8_t { question, instructions, play, gameOver };
inline constexpr int padScreens = 4;
std::string_view padScreenName(PadScreen screen);
std::optional<PadScreen> padScreenNamed(std::string_view name);

// Which key each button types on each screen; none for a button that types nothing there.
struct PadMap {
    std::array<std::array<std::optional<KeyText>, padButtons>, padScreens> keys{};

    std::optional<KeyText> keyFor(PadScreen screen, PadButton button) const {
        return keys[static_cast<std::size_t>(screen)][static_cast<std::size_t>(button)];
    }
    void set(PadScreen screen, PadButton button, std::optional<KeyText> key) {
        keys[static_cast<std::size_t>(screen)][static_cast<std::size_t>(button)] = key;
    }
};

// D-pad as the cursor keys, A the laser, Start the pause, Back the end of the game; A and B
// answer the colour question with Y and N; any button leaves the instruction page; at the
// game-over screen A or Start plays again and B or Back leaves.
PadMap defaultPadMap();

// Where the program stands, for the gamepad, from what the host sees of it: its start-up
// (the sprite pictures), the start and end of each game, and the screen's text cursor, which
// tells the colour question from the instruction page and the launch that follows it.
class PadScreenTracker {
public:
    void startUp() { phase_ = Phase::beforeGame; }
    void gameBegins() { phase_ = Phase::inGame; }
    void gameEnds() { phase_ = Phase::afterGame; }
    PadScreen screenNow(const Screen& screen) const;

private:
    enum class Phase : std::uint8_t { beforeGame, inGame, afterGame };
    Phase phase_ = Phase::beforeGame;
};

// What one gamepad asks of the host: a key down, with what it types on the screen at hand
// (pressed again by the stick, a key already down is not pressed twice), or a key up. `code`
// tells the pad's held keys apart for the key repeat.
struct PadKey {
    bool down = false;
    std::int64_t code = 0;
    std::optional<KeyText> text;
    friend bool operator==(const PadKey&, const PadKey&) = default;
};

// One gamepad: its buttons and its left stick, which acts as the D-pad (one direction at a
// time, the axis pushed furthest; with a margin against a stick resting near the threshold).
class Gamepad {
public:
    // Of the stick's full travel of 32767: a push past the first is a direction, and a
    // direction lasts until the stick is back inside the second.
    static constexpr int stickOnTravel = 16000;
    static constexpr int stickOffTravel = 12000;

    std::vector<PadKey> button(PadButton button, bool down, PadScreen screen, const PadMap& map);
    std::vector<PadKey> stick(int x, int y, PadScreen screen, const PadMap& map);

private:
    std::array<bool, padButtons> down_{};
    std::optional<PadButton> stickDirection_;
};

}  // namespace quorevan::host
