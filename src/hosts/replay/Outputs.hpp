#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "flight/GameState.hpp"
#include "platform/Screen.hpp"

namespace quorevan::replay {

// Every field of the game state under its own name, plus the frames run and the generator.
std::string stateJson(const GameState& g, std::uint64_t frames, std::uint32_t rngState);
// A binary greymap of the screen: this header, then one byte a pixel, its colour number 0-3.
inline constexpr std::string_view pgmHeader = "P5\n320 200\n3\n";
// The screen as a binary greymap of colour numbers 0-3.
std::string screenPgm(const Screen::Pixels& pixels);

}  // namespace quorevan::replay
