#include <algorithm>

#include "objects/Objects.hpp"

namespace quorevan {

void refuel(GameState& g, Machine& m) {
    g.docked = 1;
    const int fuelBefore = g.fuel;
    const int laserBefore = g.laser;
    g.fuel = static_cast<std::int16_t>(std::min(g.fuel + refuelFuelUnits, gaugeFullColumn));
    g.laser = static_cast<std::int16_t>(std::min(g.laser + refuelLaserUnits, gaugeFullColumn));
    for (int x = fuelBefore; x <= g.fuel - 1; ++x) {
        m.screen.line(x, fuelGaugeTopRow, x, fuelGaugeBottomRow, 2);
        m.speaker.sound(10 * x, 0.1);
    }
    for (int x = laserBefore; x <= g.laser - 1; ++x) {
        m.screen.line(x, laserGaugeTopRow, x, laserGaugeBottomRow, 1);
        m.speaker.sound(4 * x + 40, 0.1);
    }
    changeScore(g, m, -refuelCostPoints);
}

void updateSupplyBase(GameState& g, Machine& m) {
    if (g.baseX == 0) return;
    if (g.baseX > 299) {
        g.baseX = static_cast<std::int16_t>(g.baseX - g.speed);
        return;
    }
    const Sprite& base = m.sprites.base;
    if (g.baseFresh == 1) {
        g.baseFresh = 0;
        m.screen.putSprite(g.baseX, g.baseY, base);
    }
    m.screen.putSprite(g.baseX, g.baseY, base);
    g.baseX = static_cast<std::int16_t>(g.baseX - g.speed);
    if (g.baseX <= 0) {
        g.baseX = 0;
        g.docked = 0;
        return;
    }
    m.screen.putSprite(g.baseX, g.baseY, base);
    if (g.docked == 0 && dockAboveRow < g.shipY && g.shipY < dockBelowRow && dockAfterColumn < g.baseX &&
        g.baseX < dockBeforeColumn) {
        refuel(g, m);
    }
}

}  // namespace quorevan
