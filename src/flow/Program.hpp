#pragma once

#include <string_view>

#include "flight/Flight.hpp"

namespace quorevan {

// The whole run: the devices, the images and the one game's state.
struct Program {
    explicit Program(Host& host, std::size_t typeAhead = 0) : machine(host, typeAhead) {}

    Machine machine;
    GameState game;
};

enum class Choice : bool { playAgain, leave };

// Start-up, title, instructions, a game and its game-over screen, over and over until
// the player leaves.
void runProgram(Program& p);
// Runs frames until the game ends.
void playGame(GameState& g, Machine& m);
// One frame, phases in order: the player's part, then everything that flies.
[[nodiscard]] GameFlow runFrame(GameState& g, Machine& m);
void startUp(Program& p);
// Everything but the generator goes back to its start: a new game begins from scratch.
void restart(Program& p);
void buildDebrisTable(GameState& g, Rng& rng);
void showTitleScreen(GameState& g, Machine& m);
void showInstructions(GameState& g, Machine& m);
[[nodiscard]] Choice gameOver(GameState& g, Machine& m);
std::string_view ratingFor(int score, int sectors);
void farewell(Machine& m);

}  // namespace quorevan
