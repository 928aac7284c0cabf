#pragma once

#include <cstdint>

#include "platform/Screen.hpp"

namespace quorevan::testing {

// Moves a sprite the way the game does, so the screen keeps holding what the state says:
// erased at its old corner, drawn at the new one. A corner column of 0 is an empty slot,
// which is not on the screen: nothing is erased there, or drawn.
inline void moveSprite(Screen& screen, const Sprite& sprite, std::int16_t& x, std::int16_t& y, int toX, int toY) {
    if (x != 0) screen.putSprite(x, y, sprite);
    x = static_cast<std::int16_t>(toX);
    y = static_cast<std::int16_t>(toY);
    if (x != 0) screen.putSprite(x, y, sprite);
}

}  // namespace quorevan::testing
