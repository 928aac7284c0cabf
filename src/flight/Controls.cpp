#include "flight/Flight.hpp"

namespace quorevan {

GameFlow readKey(GameState& g, Machine& m) {
    for (;;) {
        g.key = m.keyboard.inkey();
        if (g.key.empty()) return GameFlow::continues;
        g.lastChar = KeyText::character(g.key.last());
        if (g.lastChar.is('*')) return GameFlow::ends;
        if (!g.lastChar.is('a') && !g.lastChar.is('A')) return GameFlow::continues;
        KeyText thrownAway;
        do {
            m.waitingInkey(thrownAway);
        } while (thrownAway.empty());
    }
}

void actOnKey(GameState& g, Machine& m) {
    const char c = g.lastChar.last();
    if ((c == '6' || c == 'M') && g.speed < 11) {
        g.speed = static_cast<std::int16_t>(g.speed + 2);
        g.moved = 1;
    } else if ((c == '4' || c == 'K') && g.speed >= 2) {
        g.speed = static_cast<std::int16_t>(g.speed - 2);
        g.moved = 1;
    } else if ((c == '8' || c == 'H') && g.climb > -11) {
        g.climb = static_cast<std::int16_t>(g.climb - 2);
        g.moved = 1;
    } else if ((c == '2' || c == 'P') && g.climb < 11) {
        g.climb = static_cast<std::int16_t>(g.climb + 2);
        g.moved = 1;
    } else if (c == ' ' && g.shotActive == 0 && g.laser > gaugeEmptyColumn) {
        fireShot(g, m);
    }
}

void showThrust(GameState& g, Machine& m) {
    if (g.flameShown == 1) {
        g.flameShown = 0;
        m.screen.putSprite(g.shipX - 18, g.flameY + 2, m.sprites.flame);
    }
    if (g.moved == 1) {
        m.speaker.play(tuneLow);
        g.moved = 0;
        g.fuel = static_cast<std::int16_t>(g.fuel - 1);
        m.screen.putSprite(g.shipX - 18, g.shipY + 2, m.sprites.flame);
        g.flameShown = 1;
        g.flameY = g.shipY;
    }
}

GameFlow moveShip(GameState& g, Machine& m) {
    const bool held = g.shipY <= ceilingRow && g.climb < 0;
    // The new row is worked out before the ship is wiped from the old one, so the wipe runs
    // while the sums, one waiting on the next, are still under way.
    std::int16_t y = g.shipY;
    if (!held) {
        // Single precision, rounded after each step, as the old interpreter computed it.
        const float a = static_cast<float>(g.shipY + g.climb);
        const float h = static_cast<float>(g.speed) * 0.5f;
        const float r = m.rng.rnd();
        const float shake = static_cast<float>(g.speed - 1) * r;
        y = clamped16(nearest(a + (h - shake) * 0.5f));
    }
    m.screen.putSprite(g.shipX, g.shipY, m.sprites.ship);
    if (held) {
        g.climb = 0;
    } else {
        g.shipY = y;
        if (g.shipY > groundLimitRow - g.climb) {
            g.shipY = landingRow;
            m.screen.putSprite(g.shipX, g.shipY, m.sprites.ship);
            return shipHit(g, m);
        }
    }
    m.screen.putSprite(g.shipX, g.shipY, m.sprites.ship);
    return GameFlow::continues;
}

void wearGauges(const GameState& g, Machine& m) {
    m.screen.line(g.fuel, fuelGaugeTopRow, g.fuel, fuelGaugeBottomRow, 0);
    m.screen.line(g.laser, laserGaugeTopRow, g.laser, laserGaugeBottomRow, 0);
}

}  // namespace quorevan
