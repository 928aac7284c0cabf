#pragma once

#include <cstdint>
#include <optional>

#include "hosts/common/keys/Gamepad.hpp"

namespace quorevan::host {

// The screen at hand for the port's menu and help: the gamepad's screens, and watching a
// script, where the keys are the viewer's and none reaches the game.
enum class PortScreen : std::uint8_t { question, instructions, play, gameOver, watching };

inline PortScreen portScreen(PadScreen screen, bool watching) {
    if (watching) return PortScreen::watching;
    return static_cast<PortScreen>(screen);
}

// The game's screen, for its keys; none while watching.
inline std::optional<PadScreen> gameScreen(PortScreen screen) {
    if (screen == PortScreen::watching) return std::nullopt;
    return static_cast<PadScreen>(screen);
}

}  // namespace quorevan::host
