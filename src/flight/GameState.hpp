#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/KeyText.hpp"

namespace quorevan {

inline constexpr int slotEntries = 11;    // slots 1-10; entry 0 is never used
inline constexpr int debrisEntries = 33;  // pieces 1-32; entry 0 is never used
inline constexpr int debrisPieces = 32;

using Slots = std::array<std::int16_t, slotEntries>;
using Debris = std::array<std::int16_t, debrisEntries>;

// Every variable of one game. All zero or empty when a run starts or restarts.
struct GameState {
    std::int16_t shipX = 0;
    std::int16_t shipY = 0;
    std::int16_t speed = 0;
    std::int16_t climb = 0;
    std::int16_t moved = 0;
    std::int16_t flameShown = 0;
    std::int16_t flameY = 0;
    KeyText key;
    KeyText lastChar;
    std::int16_t fuel = 0;
    std::int16_t laser = 0;
    std::int16_t shotActive = 0;
    std::int16_t shotX = 0;
    std::int16_t shotY = 0;
    std::int16_t shotStep = 0;
    std::int16_t score = 0;
    std::int16_t sectors = 0;
    std::int16_t distance = 0;
    std::int16_t spawned = 0;
    std::int16_t markerCount = 0;
    Slots markerX{};
    Slots markerY{};
    std::int16_t orbCount = 0;
    Slots orbX{};
    Slots orbY{};
    std::int16_t cruiserCount = 0;
    Slots cruiserX{};
    Slots cruiserY{};
    Slots boltActive{};
    Slots boltX{};
    Slots boltY{};
    Slots boltStep{};
    std::int16_t satelliteCount = 0;
    Slots satelliteX{};
    Slots satelliteY{};
    std::int16_t baseX = 0;
    std::int16_t baseY = 0;
    std::int16_t baseFresh = 0;
    std::int16_t docked = 0;
    Debris debrisX{};
    Debris debrisY{};
    Debris debrisDX{};
    Debris debrisDY{};
    std::string_view rating;
};

// The counters the old program kept in 16 bits hold at the ends of that range instead of wrapping.
inline std::int16_t clamped16(int value) {
    if (value > 32767) return 32767;
    if (value < -32768) return -32768;
    return static_cast<std::int16_t>(value);
}

inline std::size_t at(int slot) { return static_cast<std::size_t>(slot); }

}  // namespace quorevan
