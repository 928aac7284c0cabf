#pragma once

#include "flight/Flight.hpp"

namespace quorevan {

inline constexpr int orbReach = 50;
inline constexpr int satelliteReach = 50;
inline constexpr int cruiserReach = 20;

// One draw for every slot in every frame: an empty slot refills with chance 1/128.
bool rollReentry(Machine& m);
// The laser shot is in flight and its window covers an object's corner.
bool shotHits(const GameState& g, int x, int y, int reach);
bool touchesShip(const GameState& g, int x, int y);
// Ends the shot after a hit; the shot keeps its last corner.
void endShot(GameState& g, Machine& m);

[[nodiscard]] GameFlow updateOrbs(GameState& g, Machine& m);
void updateSupplyBase(GameState& g, Machine& m);
void refuel(GameState& g, Machine& m);
[[nodiscard]] GameFlow updateCruisers(GameState& g, Machine& m);
[[nodiscard]] GameFlow updateSatellites(GameState& g, Machine& m);

}  // namespace quorevan
