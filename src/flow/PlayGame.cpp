#include "flow/Program.hpp"
#include "objects/Objects.hpp"

namespace quorevan {

GameFlow runFrame(GameState& g, Machine& m) {
    m.host.frameBegins(g);
    if (g.fuel <= gaugeEmptyColumn) return GameFlow::ends;

    m.host.beforeKeyStep(g);
    if (readKey(g, m) == GameFlow::ends) return GameFlow::ends;
    actOnKey(g, m);
    showThrust(g, m);
    wearGauges(g, m);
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
