#pragma once

#include <cstdint>
#include <string>

#include "flight/GameState.hpp"

namespace quorevan::replay {

// `--verify`: a game that ended in the script, as anyone checking a claimed score reads it:
// "game N: score S, sectors N, rating R".
std::string verifyLine(std::uint64_t game, const GameState& g);

}  // namespace quorevan::replay
