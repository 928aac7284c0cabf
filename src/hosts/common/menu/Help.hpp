#pragma once

#include <array>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "flight/Rules.hpp"
#include "hosts/common/keys/KeyBindings.hpp"
#include "hosts/common/menu/PortScreen.hpp"

namespace quorevan::host {

// Every number the help tells the player, in one place: the core's named rules where it has
// them, the rest named here. tests/common/help_test.cpp checks each against the game itself.
namespace help {

// Speed: → and 6 raise it a step, ← and 4 lower it; it stays until changed.
inline constexpr int speedStep = 2;
inline constexpr int topSpeed = 12;
inline constexpr int speedSteps = topSpeed / speedStep;
// Climb: ↑ and 8, ↓ and 2 set it a notch at a time, each way; it stays until changed.
inline constexpr int climbNotchRows = 2;  // rows a frame
inline constexpr int climbNotches = 6;
// Faster than the first step the ship shakes and sinks by itself, with no climb set: on
// average a row in every sinkFramesLeast to sinkFramesMost frames, by speed.
inline constexpr int steadyTopSpeed = speedStep;
inline constexpr int sinkFramesLeast = 3;
inline constexpr int sinkFramesMost = 5;
// A climb stops this many rows from the top.
inline constexpr int ceilingRows = ceilingRow;

// Both bars hold this many units.
inline constexpr int gaugeUnits = gaugeFullColumn - gaugeEmptyColumn;
inline constexpr int fuelPerChange = 1;  // each change of speed or climb that takes effect
inline constexpr int laserPerShot = 1;

// A hit: the ground, an orb, a cruiser, its bolt or a satellite. It stops the ship.
inline constexpr int hitFuel = hitCostFuelUnits;
inline constexpr int hitPoints = 10;

// Points: a sector passed gives half the speed.
inline constexpr int sectorPointsAtFirstStep = speedStep / 2;
inline constexpr int sectorPointsAtTop = topSpeed / 2;
inline constexpr int cruiserShotPoints = 20;
inline constexpr int cruiserPastPoints = 20;  // lost
inline constexpr int satelliteShotPoints = 1;
inline constexpr int orbShotPoints = 0;

// What comes when, in sectors passed.
inline constexpr int satellitesFromSector = 20;
inline constexpr int cruisersFromSector = 40;
inline constexpr int baseEverySectors = 50;  // when the last base has gone

// Docking: the ship's top row within these, both included, as the base passes under it.
inline constexpr int dockTopRow = dockAboveRow + 1;
inline constexpr int dockBottomRow = dockBelowRow - 1;
inline constexpr int refuelFuel = refuelFuelUnits;
inline constexpr int refuelLaser = refuelLaserUnits;
inline constexpr int refuelPoints = refuelCostPoints;  // lost

// The ratings, lowest first: a rating needs both its points and its sectors.
struct Rating {
    std::string_view name;   // as the help calls it
    std::string_view shown;  // as the game-over screen writes it
    int points;
    int sectors;
};
inline constexpr std::array<Rating, 6> ratings = {{
    {"SPACE CADET", "----- SPACE CADET -----", INT_MIN, INT_MIN},
    {"THIRD CLASS", "SPACE PILOT THIRD CLASS", 101, 51},
    {"SECOND CLASS", "SPACE PILOT SECOND CLASS", 200, 100},
    {"FIRST CLASS", "SPACE PILOT FIRST CLASS", 400, 150},
    {"FIGHTER PILOT", "---- FIGHTER PILOT ----", 600, 200},
    {"SPACE ACE", "------ SPACE ACE ------", 1000, 300},
}};

}  // namespace help

// The widest line of help, in characters (the overlay's panel keeps a column each side).
inline constexpr int helpColumns = 38;
// Rows 4 to 22, above the page line.
inline constexpr int helpLines = 19;

struct HelpPage {
    std::string title;
    std::vector<std::string> lines;
};

// The keys of the screen at hand (with the player's bindings) and the port's own, then the
// rules a player needs: flying, fuel and hits, points, supply bases, ratings.
std::vector<HelpPage> helpPages(PortScreen screen, const KeyBindings& bindings);

}  // namespace quorevan::host
