#pragma once

#include <algorithm>

#include "flight/GameState.hpp"
#include "flight/Rules.hpp"

namespace quorevan::testing {

inline bool allSlotsOut(const GameState& g) { return g.orbCount == 2 && g.satelliteCount == 2 && g.cruiserCount == 2; }

// The one player that flies by the state: it keeps to a row clear of what lies ahead (low
// over a supply base that is coming, to refuel), holds a speed and fires whenever the shot
// is free. The autopilot, the benchmark, the heap test and the fuzzer all fly with it.
class Pilot {
public:
    struct Options {
        int cruise = 12;      // until both orb, satellite and cruiser slots are out
        int busyCruise = 12;  // from then on
        bool fires = true;
        // A base nearer than this column draws it down to the base's row; a base is
        // announced at column 400 or more, well before it shows at 299.
        int baseLookoutColumn = 200;
        // How far off the base's row it may drift before it steers: a few rows more than
        // the docking window allows and it may fly over the base.
        int baseSlackRows = 12;
        // The climb it sinks or climbs to the base's row with, 2 a press.
        int baseClimb = 2;
    };

    Pilot() = default;
    explicit Pilot(Options options) : options_(options) {}

    // The script name of the key for this frame's key step, or nullptr for none.
    const char* keyFor(const GameState& g) {
        const int target = targetRow(g);
        const int off = target - g.shipY;
        // Every press burns fuel: drift gently, and only outside a dead band.
        const bool toBase = target == baseRow;
        const int slack = toBase ? options_.baseSlackRows : 12;
        const int climb = toBase ? options_.baseClimb : 2;
        int wantedClimb = off > slack ? climb : (off < -slack ? -climb : 0);
        if (g.climb > 0 && off > 3) wantedClimb = std::max(wantedClimb, static_cast<int>(g.climb));
        if (g.climb < 0 && off < -3) wantedClimb = std::min(wantedClimb, static_cast<int>(g.climb));
        if (g.climb < wantedClimb) return "2";
        if (g.climb > wantedClimb) return "8";
        // Speeds are even; no speeding up while a base comes, so it is not overflown.
        const int speed = allSlotsOut(g) ? options_.busyCruise : options_.cruise;
        if (g.speed < speed - 1 && (g.baseX == 0 || g.docked == 1)) return "6";
        if (g.speed > speed + 1) return "4";
        if (options_.fires && g.shotActive == 0 && g.laser > gaugeEmptyColumn) return "space";
        return nullptr;
    }

private:
    // The row to fly at: low over a base that is coming, else a row clear of what is ahead,
    // kept until something threatens it (satellites home in, so they are shot, not dodged).
    int targetRow(const GameState& g) {
        if (g.baseX > 40 && g.baseX < options_.baseLookoutColumn && g.docked == 0) return baseRow;
        const auto threatens = [&](int row) {
            const auto near = [&](int x, int y, int height) {
                return x >= 30 && x <= 160 && y + height >= row - 12 && y <= row + 16;
            };
            for (int i = 1; i <= g.orbCount; ++i) {
                if (g.orbX[at(i)] != 0 && near(g.orbX[at(i)], g.orbY[at(i)], 9)) return true;
            }
            for (int i = 1; i <= g.cruiserCount; ++i) {
                if (g.cruiserX[at(i)] != 0 && near(g.cruiserX[at(i)], g.cruiserY[at(i)], 7)) return true;
                if (g.boltActive[at(i)] != 0 && near(g.boltX[at(i)] - 60, g.boltY[at(i)] - 4, 11)) return true;
            }
            return false;
        };
        if (threatens(target_)) {
            for (const int row : {40, 70, 100, 130, 150, 55, 85, 115}) {
                if (!threatens(row)) {
                    target_ = row;
                    break;
                }
            }
        }
        return target_;
    }

    static constexpr int baseRow = 154;  // the supply base's own row, inside the docking rows

    Options options_;
    int target_ = 100;
};

}  // namespace quorevan::testing
