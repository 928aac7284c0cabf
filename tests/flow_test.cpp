#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string_view>

#include "flow/Program.hpp"
#include "support/FakeHost.hpp"
#include "support/Pictures.hpp"

namespace quorevan {
namespace {

using testing::FakeHost;

struct Started {
    FakeHost host;
    std::unique_ptr<Program> program = std::make_unique<Program>(host);
    Started() { startUp(*program); }
};

TEST(DebrisTable, FirstStartBeginsWithTheKnownPieces) {
    Started s;
    const GameState& g = s.program->game;
    const std::pair<int, int> firstSix[] = {{-8, 0}, {-5, -2}, {4, 2}, {-5, -2}, {6, 1}, {8, -1}};
    for (int j = 1; j <= 6; ++j) {
        EXPECT_EQ((std::pair<int, int>(g.debrisDX[at(j)], g.debrisDY[at(j)])), firstSix[j - 1]) << "piece " << j;
    }
}

TEST(DebrisTable, EveryPieceTakesOneOfTheNineDirections) {
    const std::set<std::pair<int, int>> nine = {{8, 0},  {4, 2},  {-3, 2}, {-8, 0}, {-5, -2},
                                                {2, -2}, {8, -1}, {6, 1},  {-1, 2}};
    Rng rng;
    for (int build = 0; build < 200; ++build) {
        GameState g;
        buildDebrisTable(g, rng);
        for (int j = 1; j <= debrisPieces; ++j) {
            ASSERT_TRUE(nine.count({g.debrisDX[at(j)], g.debrisDY[at(j)]})) << "piece " << j;
        }
        EXPECT_EQ(g.debrisDX[0], 0);
    }
}

TEST(StartUp, SetsColourModePaletteAndBackgroundMusic) {
    Started s;
    const Machine& m = s.program->machine;
    EXPECT_EQ(m.screen.mode(), DisplayMode::colour);
    EXPECT_EQ(m.screen.palette(), 1);
    EXPECT_FALSE(m.speaker.foreground());
    EXPECT_EQ(m.speaker.noteLength(), 64);
    EXPECT_EQ(m.speaker.tempo(), 255);
    EXPECT_TRUE(std::all_of(m.screen.pixels().begin(), m.screen.pixels().end(), [](auto c) { return c == 0; }));
}

// Runs the title screen with the keys given; the question waits forever without one.
void title(Started& s, std::string_view keys) {
    for (const char c : keys) s.program->machine.keyboard.type(KeyText::character(c));
    showTitleScreen(s.program->game, s.program->machine);
}

TEST(TitleScreen, HundredTonesAreTheSameAtEveryLaunch) {
    Started first;
    title(first, "y");
    Started second;
    title(second, "y");
    ASSERT_EQ(first.host.tones.size(), 100u);
    EXPECT_EQ(first.host.tones, second.host.tones);
    for (const auto& tone : first.host.tones) {
        EXPECT_GE(tone.frequencyHz, 100);
        EXPECT_LE(tone.frequencyHz, 2100);
        EXPECT_EQ(tone.duration, 16);
    }
    EXPECT_EQ(first.host.tones.back().start + 16, 50 * 32) << "50 ticks in the foreground";
    EXPECT_TRUE(first.program->machine.speaker.foreground());
}

TEST(TitleScreen, OnlyYesOrNoAnswersAndEveryOtherKeyBeeps) {
    struct Case {
        const char* keys;
        DisplayMode mode;
        int beeps;
    };
    const Case cases[] = {{"y", DisplayMode::colour, 0},
                          {"Y", DisplayMode::colour, 0},
                          {"n", DisplayMode::grey, 0},
                          {"N", DisplayMode::grey, 0},
                          {"6 x*n", DisplayMode::grey, 4}};
    for (const Case& c : cases) {
        Started s;
        title(s, c.keys);
        EXPECT_EQ(s.program->machine.screen.mode(), c.mode) << c.keys;
        EXPECT_EQ(static_cast<int>(s.host.tones.size()) - 100, c.beeps) << c.keys;
        for (std::size_t i = 100; i < s.host.tones.size(); ++i) EXPECT_EQ(s.host.tones[i].frequencyHz, 800);
    }
}

TEST(TitleScreen, ACursorKeyBeepsAndTheQuestionWaits) {
    Started s;
    s.program->machine.keyboard.type(KeyText::extended('H'));
    EXPECT_THROW(showTitleScreen(s.program->game, s.program->machine), RunEnded);
    EXPECT_EQ(s.host.tones.back().frequencyHz, 800);
    EXPECT_TRUE(s.program->game.key.empty()) << "the empty read is stored too";
    const Screen& screen = s.program->machine.screen;
    Screen expected;
    expected.locate(23, 7);
    expected.printText(" DO YOU WANT COLOR ?  (Y/N) ");
    EXPECT_EQ(testing::screenRows(screen, 0, 176, 319, 183), testing::screenRows(expected, 0, 176, 319, 183));
}

TEST(TitleScreen, YesKeepsTheTitleAndNoClearsIt) {
    Started yes;
    title(yes, "y");
    Started no;
    title(no, "n");
    const auto& ink = yes.program->machine.screen.pixels();
    EXPECT_GT(std::count(ink.begin(), ink.end(), 3), 500);
    const auto& cleared = no.program->machine.screen.pixels();
    EXPECT_EQ(std::count(cleared.begin(), cleared.end(), 0), screenWidth * screenHeight);
}

TEST(Instructions, AnyKeyStartsTheLaunchSweepThenBackgroundMode) {
    Started s;
    Machine& m = s.program->machine;
    m.keyboard.type(KeyText::extended('P'));
    m.keyboard.type(KeyText::character('6'));
    m.speaker.play("MF");
    showInstructions(s.program->game, m);
    EXPECT_EQ(s.program->game.key, KeyText::extended('P'));
    ASSERT_EQ(s.host.tones.size(), 191u);
    for (std::size_t i = 0; i < 191; ++i) {
        EXPECT_EQ(s.host.tones[i],
                  (testing::ToneEvent{100 + 10 * static_cast<int>(i), 3 * static_cast<std::int64_t>(i), 3}));
    }
    EXPECT_FALSE(m.speaker.foreground());
    EXPECT_EQ(m.keyboard.inkey(), KeyText::character('6')) << "a key typed ahead waits for the game";
    EXPECT_EQ(m.screen.cursorRow(), 11) << "GOOD LUCK ! ends its line";
}

TEST(Instructions, PageNeverScrolls) {
    Started s;
    Machine& m = s.program->machine;
    EXPECT_THROW(showInstructions(s.program->game, m), RunEnded);
    EXPECT_EQ(m.screen.cursorRow(), 25);
    EXPECT_EQ(m.screen.cursorColumn(), 37);
    // The heading's underline sits on row 2, under "INSTRUCTIONS" at columns 14-25.
    EXPECT_EQ(m.screen.pixel(13 * 8, 15), 3);
    EXPECT_EQ(m.screen.pixel(25 * 8 - 1, 15), 3);
    EXPECT_EQ(m.screen.pixel(25 * 8, 15), 0);
}

TEST(Rating, FirstMatchingRowWins) {
    const std::tuple<int, int, std::string_view> cases[] = {
        {100, 300, "----- SPACE CADET -----"},  {101, 51, "SPACE PILOT THIRD CLASS"},
        {5000, 50, "----- SPACE CADET -----"},  {-40, 900, "----- SPACE CADET -----"},
        {199, 400, "SPACE PILOT THIRD CLASS"},  {200, 100, "SPACE PILOT SECOND CLASS"},
        {400, 149, "SPACE PILOT SECOND CLASS"}, {400, 150, "SPACE PILOT FIRST CLASS"},
        {600, 200, "---- FIGHTER PILOT ----"},  {1000, 299, "---- FIGHTER PILOT ----"},
        {1000, 300, "------ SPACE ACE ------"}, {32767, 32767, "------ SPACE ACE ------"},
    };
    for (const auto& [score, sectors, rating] : cases)
        EXPECT_EQ(ratingFor(score, sectors), rating) << score << "/" << sectors;
}

TEST(GameOver, ReturnPlaysAgainXLeavesAndOtherKeysBeep) {
    struct Case {
        std::vector<KeyText> keys;
        Choice choice;
        int beeps;
    };
    const Case cases[] = {
        {{KeyText::character('\r')}, Choice::playAgain, 0},
        {{KeyText::character('X')}, Choice::leave, 0},
        {{KeyText::character('y'), KeyText::extended('K'), KeyText::character('7'), KeyText::character('x')},
         Choice::leave,
         3},
    };
    for (const Case& c : cases) {
        Started s;
        Machine& m = s.program->machine;
        for (const KeyText& k : c.keys) m.keyboard.type(k);
        EXPECT_EQ(gameOver(s.program->game, m), c.choice);
        ASSERT_GE(s.host.tones.size(), 1u);
        EXPECT_EQ(s.host.tones[0], (testing::ToneEvent{100, 0, 320}));
        EXPECT_EQ(static_cast<int>(s.host.tones.size()) - 1, c.beeps);
        EXPECT_FALSE(m.speaker.foreground()) << "beeps queue in the background";
        EXPECT_EQ(s.program->game.rating, "----- SPACE CADET -----");
    }
}

TEST(GameOver, WritesOverTheFrozenField) {
    Started s;
    Machine& m = s.program->machine;
    m.screen.fillBox(0, 0, 319, 199, 1);
    m.keyboard.type(KeyText::character('x'));
    (void)gameOver(s.program->game, m);
    EXPECT_EQ(m.screen.pixel(0, 0), 1);
    EXPECT_EQ(m.screen.pixel(319, 199), 1);
    EXPECT_EQ(m.screen.pixel(9 * 8, 3 * 8), 0) << "text cells are rewritten whole";
}

TEST(Program, RestartKeepsTheGeneratorAndRebuildsTheImages) {
    FakeHost host;
    Program p(host);
    startUp(p);
    const Sprite firstBeam = p.machine.sprites.beam;
    p.game.score = 77;
    p.machine.speaker.play("MB O2");
    p.machine.screen.line(0, 0, 1, 1, 1);
    const std::uint32_t before = p.machine.rng.state();
    restart(p);
    EXPECT_EQ(p.game.score, 0);
    EXPECT_EQ(p.machine.rng.state(), before);
    EXPECT_EQ(p.machine.screen.drawingColour(), 3);
    EXPECT_TRUE(p.machine.speaker.foreground());
    EXPECT_EQ(p.machine.speaker.octave(), 4);
    EXPECT_EQ(host.stops, 1);
    startUp(p);
    EXPECT_NE(testing::spriteRows(p.machine.sprites.beam), testing::spriteRows(firstBeam));
}

TEST(Program, FarewellLeavesTheLineUpUntilTheEightyColumnSwitch) {
    struct Watch : FakeHost {
        Screen* screen = nullptr;
        bool sawLine = false;
        void moment(Moment moment) override {
            if (moment != Moment::farewellShown) return;
            Screen expected;
            expected.locate(10, 5);
            expected.printText("THANK YOU FOR PLAYING QUOREVAN");
            sawLine = expected.pixels() == screen->pixels();
        }
    } host;
    Program p(host);
    host.screen = &p.machine.screen;
    farewell(p.machine);
    EXPECT_TRUE(host.sawLine);
    EXPECT_EQ(p.machine.screen.mode(), DisplayMode::text80);
}

}  // namespace
}  // namespace quorevan
