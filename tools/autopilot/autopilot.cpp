// quorevan-autopilot: flies a game by looking at its state and writes down the keys it
// pressed as a replay script, so long games that reach the late objects can be replayed.
//
//   quorevan-autopilot [--refuel] [--lookahead] [--speed N] [--games N] FRAMES > game.script
//
// FRAMES bounds the play frames of the whole run. --refuel flies low over every supply base
// to refuel, so games last longer; --lookahead plays the next frames on a copy of the game
// before each key and steers clear of the hits it sees coming, so the ship is rarely hit;
// --speed N (1-12, 12 unless given) is the speed held once every object slot is out;
// --games N plays N games, pressing Return, y and space at each game-over screen but the
// last (a long session for timing the runner).
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "flow/Program.hpp"
#include "hosts/script/Script.hpp"
#include "support/Lookahead.hpp"
#include "support/Pilot.hpp"

using namespace quorevan;

namespace {

// The cockpit: a virtual clock, the pilot at each key step, and every key written down.
class Cockpit final : public Host {
public:
    Cockpit(std::uint64_t lastFrame, std::uint64_t games, testing::Pilot pilot, bool lookahead)
        : lastFrame_(lastFrame), games_(games), pilot_(pilot) {
        if (lookahead) lookahead_ = std::make_unique<testing::LookaheadPilot>(pilot);
    }

    Program* program = nullptr;
    std::vector<std::string> lines;

    std::int64_t nowTicks32() override { return now_; }
    void waitUntilTicks32(std::int64_t t) override { now_ = std::max(now_, t); }
    void toneQueued(int, std::int64_t, int) override {}
    std::int64_t* stillClock() override { return &now_; }
    bool hearsTones() const override { return false; }
    void speakerStopped(std::int64_t) override {}
    void awaitKey() override {
        // Only the game-over screen waits: the title's and the instructions' keys are typed ahead.
        if (ended_ >= games_) throw RunEnded{};
        for (const char c : {'\r', 'y', ' '}) program->machine.keyboard.type(KeyText::character(c));
        lines.push_back("at " + std::to_string(frame_ + 1) + " return y space");
    }
    void gameEnds(const GameState&) override { ++ended_; }
    void frameBegins(const GameState&) override { ++frame_; }
    void frameEnds(const GameState&) override {
        if (frame_ >= lastFrame_) throw RunEnded{};
    }
    void beforeKeyStep(const GameState& g) override {
        const char* key = lookahead_ ? lookahead_->keyFor(*program) : pilot_.keyFor(g);
        if (key == nullptr) return;
        program->machine.keyboard.type(script::keyNamed(key));
        lines.push_back("at " + std::to_string(frame_) + " " + key);
    }

private:
    std::uint64_t lastFrame_;
    std::uint64_t games_;
    std::uint64_t ended_ = 0;
    std::uint64_t frame_ = 0;
    std::int64_t now_ = 0;
    testing::Pilot pilot_;
    std::unique_ptr<testing::LookaheadPilot> lookahead_;
};

}  // namespace

// A whole number of at least 1, or nothing.
bool wholeNumber(std::string_view text, std::uint64_t& n) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    return error == std::errc{} && end == text.data() + text.size() && n != 0;
}

int main(int argc, char** argv) {
    std::uint64_t frames = 0;
    std::uint64_t games = 1;
    std::uint64_t speed = 12;
    bool refuel = false;
    bool lookahead = false;
    bool good = true;
    int i = 1;
    for (; i < argc - 1 && good; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--refuel") {
            refuel = true;
        } else if (arg == "--speed" && i + 1 < argc - 1) {
            good = wholeNumber(argv[++i], speed) && speed <= 12;
        } else if (arg == "--lookahead") {
            lookahead = true;
        } else if (arg == "--games" && i + 1 < argc - 1) {
            good = wholeNumber(argv[++i], games);
        } else {
            good = false;
        }
    }
    if (!good || i != argc - 1 || !wholeNumber(argv[i], frames)) {
        std::cerr << "usage: quorevan-autopilot [--refuel] [--lookahead] [--speed 1-12] [--games N] FRAMES (whole "
                     "numbers of at least 1)\n";
        return 2;
    }
    testing::Pilot pilot;
    testing::Pilot::Options options;
    if (refuel) options = {.baseLookoutColumn = 600, .baseSlackRows = 3, .baseClimb = 4};
    options.busyCruise = static_cast<int>(speed);
    pilot = testing::Pilot(options);
    Cockpit cockpit(frames, games, pilot, lookahead);
    auto program = std::make_unique<Program>(cockpit);
    cockpit.program = program.get();
    program->machine.keyboard.type(KeyText::character('y'));
    program->machine.keyboard.type(KeyText::character(' '));
    try {
        runProgram(*program);
    } catch (const RunEnded&) {
    }
    std::cout << "keys y space\n";
    for (const std::string& line : cockpit.lines) std::cout << line << "\n";
    const GameState& g = program->game;
    std::cerr << "sectors " << g.sectors << ", score " << g.score << ", fuel " << g.fuel << ", laser " << g.laser
              << (g.rating.empty() ? "" : ", game over") << "\n";
    return 0;
}
