#pragma once

#include "flight/GameState.hpp"
#include "flight/Machine.hpp"
#include "flight/Rules.hpp"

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

// The player's part of a frame, in the order the frame runs them.
// Reads at most one key to act on; the pause swallows the key that ends it.
[[nodiscard]] GameFlow readKey(GameState& g, Machine& m);
// The first row whose key and condition both hold acts; a key failing its condition does nothing.
void actOnKey(GameState& g, Machine& m);
void showThrust(GameState& g, Machine& m);
// Wears the gauges down one column per unit used; a full gauge clears its edge column.
void wearGauges(const GameState& g, Machine& m);
// Falls, climbs and shakes the ship, held under the ceiling; touching the ground is a hit.
[[nodiscard]] GameFlow moveShip(GameState& g, Machine& m);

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
