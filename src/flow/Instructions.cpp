#include "flow/Program.hpp"

namespace quorevan {

namespace {

// "PRESS ", one character shown by its code, and the rest of the line.
void printKeyLine(Screen& screen, int row, char code, std::string_view rest) {
    screen.locate(row, 10);
    screen.printText("PRESS ");
    screen.printText(std::string_view(&code, 1));
    screen.printText(rest, true);
}

}  // namespace

void showInstructions(GameState& g, Machine& m) {
    Screen& screen = m.screen;
    screen.clear();
    screen.locate(1, 14);
    screen.printText("INSTRUCTIONS");
    screen.locate(2, 14);
    screen.printText("____________");
    printKeyLine(screen, 7, 26, " TO ACCELERATE.");
    printKeyLine(screen, 9, 27, " TO SLOW DOWN.");
    printKeyLine(screen, 11, 25, " TO MOVE DOWN.");
    printKeyLine(screen, 13, 24, " TO MOVE UP.");
    printKeyLine(screen, 15, 42, " END GAME.");
    screen.locate(17, 10);
    screen.printText("PRESS 'A` TO PAUSE.", true);
    screen.locate(21, 7);
    screen.printText("PRESS THE SPACE BAR TO FIRE.");
    // No line end on the last row: it would scroll the page.
    screen.locate(25, 5);
    screen.printText("PRESS ANY KEY TO START THE GAME.");

    do {
        m.waitingInkey(g.key);
    } while (g.key.empty());

    screen.clear();
    screen.locate(10, 16);
    screen.printText("GOOD LUCK !", true);
    for (int hz = 100; hz <= 2000; hz += 10) {
        m.speaker.sound(hz, 0.1);
    }
    m.speaker.play("MB");
}

}  // namespace quorevan
