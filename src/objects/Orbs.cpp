#include <cstdlib>

#include "objects/Objects.hpp"

namespace quorevan {

// floor(128 * state / 2^24) == 2, worked in integers: every step of the single-precision
// form is exact (a 24-bit state, scalings by powers of two), so it is the state's top 7 bits.
bool rollReentry(Machine& m) { return (m.rng.next() >> 17) == 2; }

bool shotHits(const GameState& g, int x, int y, int reach) {
    return g.shotActive != 0 && std::abs(y - g.shotY + 4) <= 10 && std::abs(x - g.shotX + 8) <= reach;
}

bool touchesShip(const GameState& g, int x, int y) {
    return g.shipX <= x && x <= g.shipX + 16 && std::abs(y - g.shipY + 4) <= 10;
}

void endShot(GameState& g, Machine& m) {
    g.shotActive = 0;
    m.screen.putSprite(g.shotX, g.shotY, m.sprites.beam);
}

namespace {

GameFlow updateOrb(GameState& g, Machine& m, int i) {
    std::int16_t& x = g.orbX[at(i)];
    std::int16_t& y = g.orbY[at(i)];
    const Sprite& orb = m.sprites.orb;
    const bool reenters = rollReentry(m);
    if (x == 0) {
        if (!reenters) return GameFlow::continues;
        x = 290;
        y = static_cast<std::int16_t>(nearest(100.0f * m.rng.rnd() + 50.0f));
        m.screen.putSprite(x, y, orb);
    }
    m.screen.putSprite(x, y, orb);
    x = static_cast<std::int16_t>(x - g.speed);
    if (x < g.speed + 1) {
        x = 0;
        return GameFlow::continues;
    }
    if (shotHits(g, x, y, orbReach)) {
        m.speaker.play(tuneMid);
        x = 0;
        endShot(g, m);
        return GameFlow::continues;
    }
    if (touchesShip(g, x, y)) {
        if (shipHit(g, m) == GameFlow::ends) return GameFlow::ends;
        x = static_cast<std::int16_t>(2 * floorOf(10.0f * m.rng.rnd()) + 281);
        y = static_cast<std::int16_t>(nearest(150.0f * m.rng.rnd() + 20.0f));
    }
    m.screen.putSprite(x, y, orb);
    return GameFlow::continues;
}

}  // namespace

GameFlow updateOrbs(GameState& g, Machine& m) {
    for (int i = 1; i <= g.orbCount; ++i) {
        if (updateOrb(g, m, i) == GameFlow::ends) return GameFlow::ends;
    }
    return GameFlow::continues;
}

}  // namespace quorevan
