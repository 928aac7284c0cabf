#include "objects/Objects.hpp"

namespace quorevan {

namespace {

GameFlow updateSatellite(GameState& g, Machine& m, int i) {
    std::int16_t& x = g.satelliteX[at(i)];
    std::int16_t& y = g.satelliteY[at(i)];
    const Sprite& satellite = m.sprites.satellite;
    const bool reenters = rollReentry(m);
    if (x == 0) {
        if (!reenters) return GameFlow::continues;
        x = static_cast<std::int16_t>(nearest(10.0f * m.rng.rnd() + 280.0f));
        y = static_cast<std::int16_t>(nearest(80.0f * m.rng.rnd() + 70.0f));
        m.screen.putSprite(x, y, satellite);
    }
    m.screen.putSprite(x, y, satellite);
    x = static_cast<std::int16_t>(x - g.speed);
    y = static_cast<std::int16_t>(y + 2 * i * signOf(g.shipY - y));
    if (x < g.speed + 1) {
        x = 0;
        return GameFlow::continues;
    }
    if (shotHits(g, x, y, satelliteReach)) {
        m.speaker.play(tuneMid);
        x = 0;
        endShot(g, m);
        changeScore(g, m, 1);
        return GameFlow::continues;
    }
    if (touchesShip(g, x, y)) {
        if (shipHit(g, m) == GameFlow::ends) return GameFlow::ends;
        x = static_cast<std::int16_t>(2 * floorOf(10.0f * m.rng.rnd()) + 271);
        y = static_cast<std::int16_t>(nearest(150.0f * m.rng.rnd() + 20.0f));
    }
    m.screen.putSprite(x, y, satellite);
    return GameFlow::continues;
}

}  // namespace

GameFlow updateSatellites(GameState& g, Machine& m) {
    for (int i = 1; i <= g.satelliteCount; ++i) {
        if (updateSatellite(g, m, i) == GameFlow::ends) return GameFlow::ends;
    }
    return GameFlow::continues;
}

}  // namespace quorevan
