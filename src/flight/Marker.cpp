#include "flight/Flight.hpp"

namespace quorevan {

namespace {

void releaseObjects(GameState& g, Machine& m) {
    const Sprites& s = m.sprites;
    if (g.orbCount * 4 == g.distance && g.orbCount < 2) {
        const int n = ++g.orbCount;
        g.orbX[at(n)] = static_cast<std::int16_t>(2 * floorOf(14.0f * m.rng.rnd()) + 281);
        g.orbY[at(n)] = static_cast<std::int16_t>(nearest(150.0f * m.rng.rnd() + 20.0f));
        m.screen.putSprite(g.orbX[at(n)], g.orbY[at(n)], s.orb);
        ++g.spawned;
    }
    if (20 * g.satelliteCount + 20 <= g.distance && g.satelliteCount < 2) {
        const int n = ++g.satelliteCount;
        g.satelliteX[at(n)] = static_cast<std::int16_t>(2 * floorOf(7.0f * m.rng.rnd()) + 280);
        g.satelliteY[at(n)] = static_cast<std::int16_t>(nearest(150.0f * m.rng.rnd()));
        m.screen.putSprite(g.satelliteX[at(n)], g.satelliteY[at(n)], s.satellite);
        ++g.spawned;
    }
    if (g.distance >= 40 && g.cruiserCount < 2) {
        const int n = ++g.cruiserCount;
        g.cruiserX[at(n)] = 290;
        g.cruiserY[at(n)] = static_cast<std::int16_t>(nearest(150.0f * m.rng.rnd() + 20.0f));
        m.screen.putSprite(g.cruiserX[at(n)], g.cruiserY[at(n)], s.cruiser);
        ++g.spawned;
    }
}

}  // namespace

void scrollMarker(GameState& g, Machine& m) {
    m.screen.putSprite(g.markerX[1], g.markerY[1], m.sprites.marker);
    g.markerX[1] = static_cast<std::int16_t>(g.markerX[1] - g.speed);
    if (g.markerX[1] <= g.speed + 1) {
        g.markerX[1] = 300;
        g.distance = clamped16(g.distance + 1);
        g.sectors = clamped16(g.sectors + 1);
        printSectors(g, m);
        g.score = clamped16(nearest(static_cast<float>(g.score) + static_cast<float>(g.speed) * 0.5f));
        printScore(g, m);
        if (g.spawned < 6) releaseObjects(g, m);
        if (g.distance % 50 == 0 && g.baseX == 0) {
            g.baseX = static_cast<std::int16_t>(nearest(100.0f * m.rng.rnd() + 400.0f));
            g.baseFresh = 1;
            m.speaker.beep();
        }
    }
    m.screen.putSprite(g.markerX[1], g.markerY[1], m.sprites.marker);
}

}  // namespace quorevan
