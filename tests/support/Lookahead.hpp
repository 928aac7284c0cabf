#pragma once

#include <algorithm>
#include <cstdint>

#include "flow/Program.hpp"
#include "hosts/script/Script.hpp"
#include "support/Pilot.hpp"

namespace quorevan::testing {

// Whether the ship was hit between two frame ends: a hit costs 10 fuel, a motion key 1, and
// a hit that leaves the gauge empty ends the game.
bool hitBetween(const GameState& before, const GameState& after) {
    return before.fuel - after.fuel >= hitCostFuelUnits ||
           (after.fuel <= gaugeEmptyColumn && before.fuel > gaugeEmptyColumn);
}

// A host that only keeps a clock: the lookahead's games make no sound and show nothing.
class SilentHost final : public Host {
public:
    std::int64_t nowTicks32() override { return now_; }
    void waitUntilTicks32(std::int64_t t) override { now_ = std::max(now_, t); }
    void toneQueued(int, std::int64_t, int) override {}
    void speakerStopped(std::int64_t) override {}
    void awaitKey() override { throw RunEnded{}; }

private:
    std::int64_t now_ = 0;
};

// The pilot alone is hit too often to see sector 1000. This one asks it for a key, but
// first plays the next frames on a copy of the game (what happens depends only on the state,
// the generator and the keys) and, if the ship would be hit, takes the first of a few other
// key plans that keeps it clear longest. It never fires unless firing is what saves it.
class LookaheadPilot {
public:
    explicit LookaheadPilot(Pilot pilot) : pilot_(pilot) {}

    const char* keyFor(const Program& p) {
        if (copy_.machine.sprites.ship.width == 0) copy_.machine.sprites = p.machine.sprites;
        const bool baseComing = p.game.baseX > dockAfterColumn && p.game.docked == 0;
        int best = outcome(p, nullptr, 0, baseComing);
        const char* key = keyOf(pilot_, p.game);
        if (best == bestOutcome(baseComing)) return key;
        struct Plan {
            const char* key;
            int presses;  // frames the key is pressed before the pilot takes over
        };
        static constexpr Plan plans[] = {{nullptr, 1}, {"8", 1}, {"2", 1}, {"space", 1}, {"8", 2}, {"2", 2},
                                         {"8", 3},     {"2", 3}, {"8", 5}, {"2", 5},     {"2", 8}};
        for (const Plan& plan : plans) {
            const int o = outcome(p, plan.key, plan.presses, baseComing);
            if (o > best) {
                best = o;
                key = plan.key;
                if (o == bestOutcome(baseComing)) break;
            }
        }
        return key;
    }

private:
    static constexpr int horizon = 30;

    // The pilot holds its speed while a base is coming; a hit stops the ship, and at a
    // standstill the base would never come.
    static const char* keyOf(Pilot& pilot, const GameState& g) {
        const char* key = pilot.keyFor(g);
        return key == nullptr && g.speed == 0 ? "6" : key;
    }

    static int bestOutcome(bool baseComing) { return 2 * (horizon + 1) + (baseComing ? 1 : 0); }

    // Twice the frames played before the first hit (horizon + 1 if none), one more if a base
    // that is coming is docked with: `key` for `presses` frames, then the pilot; with no
    // presses, the pilot from the start.
    int outcome(const Program& p, const char* key, int presses, bool baseComing) {
        copy_.game = p.game;
        copy_.machine.rng = p.machine.rng;
        copy_.machine.keyboard = p.machine.keyboard;
        Pilot pilot = pilot_;
        bool docks = false;
        int clear = horizon + 1;
        for (int f = 0; f < horizon; ++f) {
            const char* k = f < presses ? key : keyOf(pilot, copy_.game);
            if (k != nullptr) copy_.machine.keyboard.type(script::keyNamed(k));
            const GameState before = copy_.game;
            if (runFrame(copy_.game, copy_.machine) == GameFlow::ends || hitBetween(before, copy_.game)) {
                clear = f;
                break;
            }
            docks = docks || copy_.game.docked > before.docked;
        }
        return 2 * clear + (baseComing && docks ? 1 : 0);
    }

    Pilot pilot_;
    SilentHost silent_;
    Program copy_{silent_};
};

}  // namespace quorevan::testing
