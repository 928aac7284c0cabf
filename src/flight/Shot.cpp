#include "flight/Flight.hpp"

namespace quorevan {

void fireShot(GameState& g, Machine& m) {
    m.speaker.play("MB");
    for (int hz = 1024; hz <= 2048; hz += 64) {
        m.speaker.sound(hz, 0.1);
    }
    g.shotActive = 1;
    g.shotStep = shotStepColumns;
    g.shotX = static_cast<std::int16_t>(g.shipX + 20);
    g.shotY = static_cast<std::int16_t>(g.shipY + 5);
    m.screen.putSprite(g.shotX, g.shotY, m.sprites.beam);
    g.laser = static_cast<std::int16_t>(g.laser - 1);
}

void moveShot(GameState& g, Machine& m) {
    if (g.shotActive == 0) return;
    m.screen.putSprite(g.shotX, g.shotY, m.sprites.beam);
    g.shotX = static_cast<std::int16_t>(g.shotX + g.shotStep);
    if (g.shotX > shotEndColumn) {
        g.shotActive = 0;
        g.shotX = 0;
        g.shotY = 0;
        return;
    }
    m.screen.putSprite(g.shotX, g.shotY, m.sprites.beam);
}

}  // namespace quorevan
