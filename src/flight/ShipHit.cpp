#include <algorithm>

#include "flight/Flight.hpp"

namespace quorevan {

void explodeShip(GameState& g, Machine& m) {
    Screen& screen = m.screen;
    if (g.flameShown == 1) {
        g.flameShown = 0;
        screen.putSprite(g.shipX - 18, g.flameY + 2, m.sprites.flame);
    }
    m.speaker.play("MF");
    for (int j = 1; j <= debrisPieces; ++j) {
        g.debrisX[at(j)] = static_cast<std::int16_t>(g.shipX + 10);
        g.debrisY[at(j)] = static_cast<std::int16_t>(g.shipY + 2);
    }
    for (int pass = 0; pass < 3; ++pass) {
        for (int j = 1; j <= debrisPieces; ++j) {
            g.debrisX[at(j)] = static_cast<std::int16_t>(g.debrisX[at(j)] + g.debrisDX[at(j)]);
            g.debrisY[at(j)] = static_cast<std::int16_t>(g.debrisY[at(j)] + g.debrisDY[at(j)]);
            const int colour = nearest(m.rng.rnd() * 3.0f + 1.0f);
            screen.setPixel(g.debrisX[at(j)], g.debrisY[at(j)], colour);
            m.speaker.sound(nearest(m.rng.rnd() * 200.0f + 40.0f), 0.1);
        }
    }
    for (int j = 1; j <= debrisPieces; ++j) {
        screen.setPixel(g.debrisX[at(j)], g.debrisY[at(j)], 0);
    }
    // Each tone waits with the ship shown, so it flickers over the shrinking cloud.
    for (int pass = 0; pass < 3; ++pass) {
        for (int j = 1; j <= debrisPieces; ++j) {
            g.debrisX[at(j)] = static_cast<std::int16_t>(g.debrisX[at(j)] - g.debrisDX[at(j)]);
            g.debrisY[at(j)] = static_cast<std::int16_t>(g.debrisY[at(j)] - g.debrisDY[at(j)]);
            screen.setPixel(g.debrisX[at(j)], g.debrisY[at(j)], 0);
            screen.putSprite(g.shipX, g.shipY, m.sprites.ship);
            m.speaker.sound(nearest(m.rng.rnd() * 200.0f + 40.0f), static_cast<float>(j) / 100.0f);
            screen.putSprite(g.shipX, g.shipY, m.sprites.ship);
        }
    }
    changeScore(g, m, -10);
}

GameFlow shipHit(GameState& g, Machine& m) {
    if (g.shotActive == 1) {
        g.shotActive = 0;
        m.screen.putSprite(g.shotX, g.shotY, m.sprites.beam);
    }
    m.screen.putSprite(g.shipX, g.shipY, m.sprites.ship);
    explodeShip(g, m);
    m.screen.putSprite(g.shipX, g.shipY, m.sprites.ship);
    g.speed = 0;
    g.climb = 0;
    g.lastChar = KeyText::none();
    g.fuel = static_cast<std::int16_t>(std::max(g.fuel - hitCostFuelUnits, gaugeEmptyColumn));
    m.speaker.play("MF");
    for (int f = g.fuel + hitCostFuelUnits; f >= g.fuel; --f) {
        m.screen.line(f, fuelGaugeTopRow, f, fuelGaugeBottomRow, 0);
        m.speaker.sound(4 * f + 100, 1.0);
    }
    m.speaker.play("MB");
    return g.fuel <= gaugeEmptyColumn ? GameFlow::ends : GameFlow::continues;
}

}  // namespace quorevan
