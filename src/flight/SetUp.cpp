#include "flight/Flight.hpp"

namespace quorevan {

void printScore(const GameState& g, Machine& m) {
    m.screen.locate(1, 12);
    m.screen.printNumber(g.score);
}

void changeScore(GameState& g, Machine& m, int points) {
    g.score = clamped16(g.score + points);
    printScore(g, m);
}

void printSectors(const GameState& g, Machine& m) {
    m.screen.locate(1, 31);
    m.screen.printNumber(g.sectors);
}

void setUpGame(GameState& g, Machine& m) {
    Screen& screen = m.screen;
    screen.clear();
    g.fuel = gaugeFullColumn;
    g.laser = gaugeFullColumn;
    g.spawned = 1;
    g.score = 0;
    g.sectors = 0;
    g.speed = 0;

    screen.locate(25, 1);
    screen.printText("LASER ");
    screen.fillBox(gaugeEmptyColumn, laserGaugeTopRow, gaugeFullColumn, laserGaugeBottomRow, 1);
    screen.locate(24, 1);
    screen.printText("FUEL ");
    screen.fillBox(gaugeEmptyColumn, fuelGaugeTopRow, gaugeFullColumn, fuelGaugeBottomRow, 2);
    screen.locate(1, 6);
    screen.printText("SCORE ");
    printScore(g, m);
    screen.locate(1, 23);
    screen.printText("SECTORS ");
    printSectors(g, m);
    screen.line(0, 180, 320, 180, 2);

    g.markerCount = 1;
    g.markerX[1] = 300;
    g.markerY[1] = 175;
    screen.putSprite(g.markerX[1], g.markerY[1], m.sprites.marker);

    for (int star = 0; star < 32; ++star) {
        const int colour = nearest(3.0f * m.rng.rnd() + 1.0f);
        const int radius = nearest(m.rng.rnd());
        const int y = nearest(170.0f * m.rng.rnd() + 10.0f);
        const int x = nearest(318.0f * m.rng.rnd() + 1.0f);
        screen.circle(x, y, radius, colour);
    }

    g.orbCount = 1;
    g.orbX[1] = static_cast<std::int16_t>(2 * floorOf(100.0f * m.rng.rnd()) + 101);
    g.orbY[1] = static_cast<std::int16_t>(nearest(140.0f * m.rng.rnd() + 20.0f));
    screen.putSprite(g.orbX[1], g.orbY[1], m.sprites.orb);

    g.shipX = 40;
    g.shipY = 100;
    g.speed = 0;
    g.climb = 0;
    g.docked = 0;
    g.score = 0;
    m.speaker.play("MB");
    screen.putSprite(40, 100, m.sprites.ship);
    g.cruiserCount = 0;
    g.baseX = 0;
    g.baseY = 154;
}

}  // namespace quorevan
