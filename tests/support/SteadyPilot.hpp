#pragma once

#include "flight/GameState.hpp"

namespace quorevan::testing {

inline bool allSlotsOut(const GameState& g) { return g.orbCount == 2 && g.satelliteCount == 2 && g.cruiserCount == 2; }

// A steady player: holds a speed, keeps a cruising height (low over a supply base, to
// refuel) and fires whenever nothing else needs the frame's one key.
struct SteadyPilot {
    int cruise = 12;      // until both orb, satellite and cruiser slots are out
    int busyCruise = 12;  // from then on
    bool fires = true;

    // The script name of the key for the next frame, or nullptr for none.
    const char* keyFor(const GameState& g) const {
        const int speed = allSlotsOut(g) ? busyCruise : cruise;
        if (g.speed < speed - 1) return "6";
        if (g.speed > speed + 1) return "4";
        // A base is announced well before it shows: time enough to sink to its row.
        const bool baseAhead = g.baseX != 0 && g.docked == 0;
        const int below = (baseAhead ? 154 : 90) - g.shipY;
        // Every motion key costs fuel: steer only when off by more than the slack (small
        // over the base, whose docking rows are few), level out when close.
        const int slack = baseAhead ? 3 : 25;
        int climb = g.climb;
        if (below > slack) {
            climb = 2;
        } else if (below < -slack) {
            climb = -2;
        } else if ((g.climb > 0 && below <= 4) || (g.climb < 0 && below >= -4)) {
            climb = 0;
        }
        if (g.climb < climb) return "2";
        if (g.climb > climb) return "8";
        return fires ? "space" : nullptr;
    }
};

}  // namespace quorevan::testing
