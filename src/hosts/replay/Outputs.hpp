#pragma once

#include <cstdint>
#include <string>

#include "flight/GameState.hpp"
#include "platform/Screen.hpp"

namespace quorevan::replay {

// Every field of the game state under its own name, plus the frames run and the generator.
std::string stateJson(const GameState& g, std::uint64_t frames, std::uint32_t rngState);
// The screen as a binary greymap of colour numbers 0-3.
std::string screenPgm(const Screen::Pixels& pixels);

}  // namespace quorevan::replay
