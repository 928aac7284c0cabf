#include "flight/Flight.hpp"
#include "objects/Objects.hpp"

namespace quorevan {

namespace {

// Reads at most one key to act on. The pause swallows the key that ends it.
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

// The first row whose key and condition both hold acts; a key failing its condition does nothing.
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
    } else if (c == ' ' && g.shotActive == 0 && g.laser > 60) {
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
    m.screen.putSprite(g.shipX, g.shipY, m.sprites.ship);
    if (g.shipY <= 24 && g.climb < 0) {
        g.climb = 0;
    } else {
        // Single precision, rounded after each step, as the old interpreter computed it.
        const float a = static_cast<float>(g.shipY + g.climb);
        const float h = static_cast<float>(g.speed) * 0.5f;
        const float r = m.rng.rnd();
        const float shake = static_cast<float>(g.speed - 1) * r;
        g.shipY = clamped16(nearest(a + (h - shake) * 0.5f));
        if (g.shipY > 174 - g.climb) {
            g.shipY = 170;
            m.screen.putSprite(g.shipX, g.shipY, m.sprites.ship);
            return shipHit(g, m);
        }
    }
    m.screen.putSprite(g.shipX, g.shipY, m.sprites.ship);
    return GameFlow::continues;
}

}  // namespace

GameFlow runFrame(GameState& g, Machine& m) {
    m.host.frameBegins(g);
    if (g.fuel <= 60) return GameFlow::ends;

    m.host.beforeKeyStep(g);
    if (readKey(g, m) == GameFlow::ends) return GameFlow::ends;
    actOnKey(g, m);
    showThrust(g, m);

    // Wears the gauges down one column per unit used; a full gauge paints its edge column.
    m.screen.line(g.fuel, 184, g.fuel, 188, 0);
    m.screen.line(g.laser, 192, g.laser, 196, 0);
    g.lastChar = KeyText::none();

    if (moveShip(g, m) == GameFlow::ends) return GameFlow::ends;
    moveShot(g, m);
    scrollMarker(g, m);
    if (updateOrbs(g, m) == GameFlow::ends) return GameFlow::ends;
    updateSupplyBase(g, m);
    if (updateCruisers(g, m) == GameFlow::ends) return GameFlow::ends;
    if (updateSatellites(g, m) == GameFlow::ends) return GameFlow::ends;
    return GameFlow::continues;
}

void playGame(GameState& g, Machine& m) {
    while (runFrame(g, m) == GameFlow::continues) {
        m.host.frameEnds(g);
    }
    m.host.gameEnds(g);
}

}  // namespace quorevan
