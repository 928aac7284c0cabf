#pragma once

#include <cstdint>

#include "flight/GameState.hpp"
#include "flight/Machine.hpp"
#include "flight/Rules.hpp"

namespace quorevan {

// Whether a game goes on after an operation that can end it; nothing more of a frame
// runs once it says ends.
enum class GameFlow : bool { continues, ends };

// Nearest integer, halves away from zero, of a single-precision value in int's range.
// Doubling is exact, and the whole part of 2v is twice v's whole part plus one exactly when
// v's fraction is a half or more: two truncations side by side equal std::round, with no
// library call and no float result waited on in between.
inline int nearest(float v) {
    return static_cast<int>(static_cast<std::int64_t>(v + v) - static_cast<std::int64_t>(v));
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
