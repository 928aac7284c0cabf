#include "flow/Program.hpp"

namespace quorevan {

std::string_view ratingFor(int score, int sectors) {
    if (score <= 100 || sectors <= 50) return "----- SPACE CADET -----";
    if (score < 200 || sectors < 100) return "SPACE PILOT THIRD CLASS";
    if (score < 400 || sectors < 150) return "SPACE PILOT SECOND CLASS";
    if (score < 600 || sectors < 200) return "SPACE PILOT FIRST CLASS";
    if (score < 1000 || sectors < 300) return "---- FIGHTER PILOT ----";
    return "------ SPACE ACE ------";
}

Choice gameOver(GameState& g, Machine& m) {
    Screen& screen = m.screen;
    m.speaker.play("MF");
    m.speaker.sound(100, 10.0);
    m.speaker.play("MB");
    screen.locate(4, 10);
    screen.printText("G A M E    O V E R");
    g.rating = ratingFor(g.score, g.sectors);
    screen.locate(10, 10);
    screen.printText("  YOUR RATING IS :  ");
    screen.locate(13, 7);
    screen.printText(g.rating);
    screen.locate(14, 7);
    screen.printText("_______________________");
    screen.locate(18, 6);
    screen.printText("PRESS RETURN TO PLAY AGAIN.");
    screen.locate(20, 11);
    screen.printText("PRESS 'X` TO EXIT.");

    for (;;) {
        m.waitingInkey(g.key);
        if (g.key.empty()) continue;
        if (g.key.is('\r')) return Choice::playAgain;
        if (g.key.is('X') || g.key.is('x')) return Choice::leave;
        m.speaker.beep();
    }
}

}  // namespace quorevan
