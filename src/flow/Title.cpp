#include <string_view>

#include "flow/Program.hpp"

namespace quorevan {

namespace {

constexpr std::string_view presenter = "VORNAK CORPORATION PRESENTS";
constexpr std::string_view rule = "___________________________";
constexpr std::string_view gameName = "Q U O R E V A N";
constexpr std::string_view creditWord = "BY";
constexpr std::string_view author = "ILSE MARKOVIC";
constexpr std::string_view notice = "      (C) COPYRIGHT 1985 BY VORNAK     ";
constexpr std::string_view question = " DO YOU WANT COLOR ?  (Y/N) ";

static_assert(rule.size() == presenter.size());
static_assert(creditWord.size() == 2 && author.size() == 13);
// The question lies exactly over the notice text, leaving only the notice's blanks.
static_assert(notice.size() == 39 && question.size() == 28);
static_assert(notice.substr(0, 6) == "      " && notice.substr(34) == "     ");
static_assert(notice[6] != ' ' && notice[33] != ' ');

}  // namespace

void showTitleScreen(GameState& g, Machine& m) {
    Screen& screen = m.screen;
    screen.clear();
    screen.setMode(false);
    m.speaker.play("MF");
    screen.locate(3, 8);
    screen.printText(presenter, true);
    screen.locate(4, 8);
    screen.printText(rule);
    screen.locate(1, 8);
    screen.printText(rule);
    screen.locate(10, 13);
    screen.printText(gameName);
    screen.locate(12, 20);
    screen.printText(creditWord);
    screen.locate(14, 14);
    screen.printText(author);
    screen.locate(23, 1);
    screen.printText(notice);

    for (int tone = 0; tone < 100; ++tone) {
        m.speaker.sound(nearest(2000.0f * m.rng.rnd() + 100.0f), 0.5);
    }

    for (;;) {
        screen.locate(23, 7);
        screen.printText(question);
        m.waitingInkey(g.key);
        if (g.key.empty()) continue;
        if (g.key.is('Y') || g.key.is('y')) {
            screen.setMode(false);
            return;
        }
        if (g.key.is('N') || g.key.is('n')) {
            screen.setMode(true);
            return;
        }
        m.speaker.beep();
    }
}

}  // namespace quorevan
