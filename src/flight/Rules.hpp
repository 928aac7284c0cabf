#pragma once

// The numbers of the game's rules that more than one place shares, named once. Rows and
// columns are screen pixels (320x200); gauge units are the columns the gauges are drawn in.
namespace quorevan {

// The ship cannot climb above this row.
inline constexpr int ceilingRow = 24;
// A ship whose row after its move is past groundLimitRow less its climb has crashed; it is
// set down on landingRow, where it explodes.
inline constexpr int groundLimitRow = 174;
inline constexpr int landingRow = 170;

// The two gauges are bars of columns: one column is one unit of fuel or laser.
inline constexpr int fuelGaugeTopRow = 184;
inline constexpr int fuelGaugeBottomRow = 188;
inline constexpr int laserGaugeTopRow = 192;
inline constexpr int laserGaugeBottomRow = 196;
// An empty gauge: at this many units the fuel ends the game and the laser no longer fires.
inline constexpr int gaugeEmptyColumn = 60;
// A full gauge. It is one past the screen's last column; the screen draws a column out
// there on its last one, 319, so a full gauge's first frame already clears column 319 and
// the first unit used shows no change.
inline constexpr int gaugeFullColumn = 320;

// The laser shot moves this many columns a frame and ends once past shotEndColumn.
inline constexpr int shotStepColumns = 29;
inline constexpr int shotEndColumn = 270;

// The ship docks with the supply base while its row and the base's column are strictly
// inside these windows.
inline constexpr int dockAboveRow = 148;
inline constexpr int dockBelowRow = 160;
inline constexpr int dockAfterColumn = 31;
inline constexpr int dockBeforeColumn = 53;

// A hit or a crash costs this much fuel (never below an empty gauge).
inline constexpr int hitCostFuelUnits = 10;

// What docking gives (up to a full gauge) and what it costs.
inline constexpr int refuelFuelUnits = 250;
inline constexpr int refuelLaserUnits = 20;
inline constexpr int refuelCostPoints = 100;

}  // namespace quorevan
