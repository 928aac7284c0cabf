#include "hosts/replay/Verify.hpp"

#include "flow/Program.hpp"

namespace quorevan::replay {

std::string verifyLine(std::uint64_t game, const GameState& g) {
    // The rating the game-over screen is about to show for this score.
    return "game " + std::to_string(game) + ": score " + std::to_string(g.score) + ", sectors " +
           std::to_string(g.sectors) + ", rating " + std::string(ratingFor(g.score, g.sectors)) + "\n";
}

}  // namespace quorevan::replay
