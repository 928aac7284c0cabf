#include "flow/Program.hpp"

#include <cmath>

namespace quorevan {

void buildDebrisTable(GameState& g, Rng& rng) {
    for (int j = 1; j <= debrisPieces; ++j) {
        const int angle = nearest(rng.rnd() * 8.0f);
        g.debrisDX[at(j)] = static_cast<std::int16_t>(std::lround(8.0 * std::cos(angle)));
        g.debrisDY[at(j)] = static_cast<std::int16_t>(std::lround(2.0 * std::sin(angle)));
    }
}

void startUp(Program& p) {
    Machine& m = p.machine;
    m.screen.clear();
    m.screen.setMode(false);
    m.screen.setPalette(0, 1);
    m.speaker.play("MB L64 T255");
    buildSprites(m.sprites, m.screen, m.rng, &m.host);
    m.rng.randomize(1);
    buildDebrisTable(p.game, m.rng);
}

void restart(Program& p) {
    p.game = GameState{};
    p.machine.speaker.reset();
    p.machine.screen.resetDrawingColour();
}

void farewell(Machine& m) {
    m.screen.clear();
    m.screen.locate(10, 5);
    m.screen.printText("THANK YOU FOR PLAYING QUOREVAN");
    m.host.moment(Moment::farewellShown);
    m.screen.setWidth80();
}

void runProgram(Program& p) {
    for (;;) {
        startUp(p);
        showTitleScreen(p.game, p.machine);
        showInstructions(p.game, p.machine);
        p.machine.host.gameBegins(p.game);
        setUpGame(p.game, p.machine);
        playGame(p.game, p.machine);
        if (gameOver(p.game, p.machine) == Choice::leave) {
            farewell(p.machine);
            return;
        }
        restart(p);
    }
}

}  // namespace quorevan
