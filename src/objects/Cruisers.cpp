#include <cstdlib>

#include "objects/Objects.hpp"

namespace quorevan {

namespace {

// The cruiser's own move; every exit leads on to the firing test.
GameFlow moveCruiser(GameState& g, Machine& m, int i) {
    std::int16_t& x = g.cruiserX[at(i)];
    std::int16_t& y = g.cruiserY[at(i)];
    const Sprite& cruiser = m.sprites.cruiser;
    const bool reenters = rollReentry(m);
    if (x == 0) {
        if (!reenters) return GameFlow::continues;
        x = static_cast<std::int16_t>(nearest(10.0f * m.rng.rnd() + 280.0f));
        y = static_cast<std::int16_t>(nearest(130.0f * m.rng.rnd() + 20.0f));
        m.screen.putSprite(x, y, cruiser);
    }
    // The move is worked out before the cruiser is wiped from where it was, so the wipe runs
    // while the sums, one waiting on the next, are still under way. The drift is drawn only
    // for a cruiser that stays.
    const float extra = static_cast<float>(4 * i) * m.rng.rnd();
    const auto toX = static_cast<std::int16_t>(nearest(static_cast<float>(x - g.speed) - extra));
    std::int16_t toY = y;
    if (toX >= 20) {
        const float drift = static_cast<float>(signOf(g.shipY - y) * i) * m.rng.rnd();
        toY = static_cast<std::int16_t>(nearest(static_cast<float>(y) + drift));
    }
    m.screen.putSprite(x, y, cruiser);
    x = toX;
    if (x < 20) {
        x = 0;
        changeScore(g, m, -20);
        return GameFlow::continues;
    }
    y = toY;
    if (touchesShip(g, x, y)) {
        if (shipHit(g, m) == GameFlow::ends) return GameFlow::ends;
        x = 0;
        return GameFlow::continues;
    }
    if (shotHits(g, x, y, cruiserReach)) {
        m.speaker.play(tuneMid);
        changeScore(g, m, 20);
        x = 0;
        endShot(g, m);
        return GameFlow::continues;
    }
    m.screen.putSprite(x, y, cruiser);
    return GameFlow::continues;
}

void fireBolt(GameState& g, Machine& m, int i) {
    // The firing line starts at column 250 and creeps left a column every 4 sectors.
    if (g.boltActive[at(i)] == 1 || 4 * g.cruiserX[at(i)] + g.sectors < 1000) return;
    g.boltActive[at(i)] = 1;
    m.speaker.play(tuneHigh);
    g.boltX[at(i)] = static_cast<std::int16_t>(g.cruiserX[at(i)] - 10);
    g.boltY[at(i)] = static_cast<std::int16_t>(g.cruiserY[at(i)] + 4);
    g.boltStep[at(i)] = static_cast<std::int16_t>(nearest(static_cast<float>(g.sectors) * 0.03125f + 10.0f));
    m.screen.putSprite(g.boltX[at(i)], g.boltY[at(i)], m.sprites.bolt);
}

GameFlow moveBolt(GameState& g, Machine& m, int i) {
    if (g.boltActive[at(i)] == 0) return GameFlow::continues;
    std::int16_t& x = g.boltX[at(i)];
    std::int16_t& y = g.boltY[at(i)];
    m.screen.putSprite(x, y, m.sprites.bolt);
    x = clamped16(x - g.boltStep[at(i)] - g.speed);
    if (i == 2) y = static_cast<std::int16_t>(y - signOf(y - g.shipY));
    if (x > 40) {
        m.screen.putSprite(x, y, m.sprites.bolt);
        return GameFlow::continues;
    }
    g.boltActive[at(i)] = 0;
    if (std::abs(y - g.shipY) < 8) return shipHit(g, m);
    return GameFlow::continues;
}

}  // namespace

GameFlow updateCruisers(GameState& g, Machine& m) {
    for (int i = 1; i <= g.cruiserCount; ++i) {
        if (moveCruiser(g, m, i) == GameFlow::ends) return GameFlow::ends;
        fireBolt(g, m, i);
        if (moveBolt(g, m, i) == GameFlow::ends) return GameFlow::ends;
    }
    return GameFlow::continues;
}

}  // namespace quorevan
