#pragma once

#include "flight/GameState.hpp"
#include "flight/Machine.hpp"

namespace quorevan {

// Whether a game goes on after an operation that can end it; nothing more of a frame
// runs once it says ends.
enum class GameFlow : bool { continues, ends };

// Nearest integer, halves away from zero, of a single-precision value in int's range.
// Worked from the truncation: v minus its whole part is exact in single precision, so this
// equals std::round without the library call.
inline int nearest(float v) {
    const int whole = static_cast<int>(v);
    const float rest = v - static_cast<float>(whole);
    return whole + (rest >= 0.5f ? 1 : 0) - (rest <= -0.5f ? 1 : 0);
}
// Largest integer not above a single-precision value in int's range (std::floor's).
inline int floorOf(float v) {
    const int whole = static_cast<int>(v);
    return whole - (static_cast<float>(whole) > v ? 1 : 0);
}
inline int signOf(int v) { return (v > 0) - (v < 0); }

void setUpGame(GameState& g, Machine& m);
// Runs frames until the game ends.
void playGame(GameState& g, Machine& m);
// One frame, phases in order.
[[nodiscard]] GameFlow runFrame(GameState& g, Machine& m);

void fireShot(GameState& g, Machine& m);
void moveShot(GameState& g, Machine& m);
void scrollMarker(GameState& g, Machine& m);
[[nodiscard]] GameFlow shipHit(GameState& g, Machine& m);
void explodeShip(GameState& g, Machine& m);

// Reprints the heads-up numbers where the play-field shows them.
void printScore(const GameState& g, Machine& m);
// Every change of score but a sector's: held at the 16-bit ends, then reprinted.
void changeScore(GameState& g, Machine& m, int points);
void printSectors(const GameState& g, Machine& m);

}  // namespace quorevan
