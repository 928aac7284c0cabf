// quorevan-autopilot: flies a game by looking at its state and writes down the keys it
// pressed as a replay script, so long games that reach the late objects can be replayed.
//
//   quorevan-autopilot FRAMES > game.script
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "flow/Program.hpp"

using namespace quorevan;

namespace {

class Pilot final : public Host {
public:
    explicit Pilot(std::uint64_t lastFrame) : lastFrame_(lastFrame) {}

    Program* program = nullptr;
    std::vector<std::string> lines;

    std::int64_t nowTicks32() override { return now_; }
    void waitUntilTicks32(std::int64_t t) override { now_ = std::max(now_, t); }
    void toneQueued(int, std::int64_t, int) override {}
    void speakerStopped(std::int64_t) override {}
    void awaitKey() override { throw RunEnded{}; }
    void frameBegins(const GameState&) override { ++frame_; }
    void frameEnds(const GameState&) override {
        if (frame_ >= lastFrame_) throw RunEnded{};
    }
    void beforeKeyStep(const GameState& g) override {
        const char* key = choose(g);
        if (key == nullptr) return;
        program->machine.keyboard.type(*key == ' ' ? KeyText::character(' ') : KeyText::character(*key));
        lines.push_back("at " + std::to_string(frame_) + " " + (*key == ' ' ? std::string("space") : std::string(key)));
    }

private:
    // The row to fly at: low over a base that is coming, else a row clear of what is ahead,
    // kept until something threatens it (satellites home in, so they are shot, not dodged).
    int targetRow(const GameState& g) {
        if (g.baseX > 40 && g.baseX < 200 && g.docked == 0) return 154;
        const auto threatens = [&](int row) {
            const auto near = [&](int x, int y, int height) {
                return x >= 30 && x <= 160 && y + height >= row - 12 && y <= row + 16;
            };
            for (int i = 1; i <= g.orbCount; ++i) {
                if (g.orbX[at(i)] != 0 && near(g.orbX[at(i)], g.orbY[at(i)], 9)) return true;
            }
            for (int i = 1; i <= g.cruiserCount; ++i) {
                if (g.cruiserX[at(i)] != 0 && near(g.cruiserX[at(i)], g.cruiserY[at(i)], 7)) return true;
                if (g.boltActive[at(i)] != 0 && near(g.boltX[at(i)] - 60, g.boltY[at(i)] - 4, 11)) return true;
            }
            return false;
        };
        if (threatens(target_)) {
            for (const int row : {40, 70, 100, 130, 150, 55, 85, 115}) {
                if (!threatens(row)) {
                    target_ = row;
                    break;
                }
            }
        }
        return target_;
    }

    const char* choose(const GameState& g) {
        const int target = targetRow(g);
        const int off = target - g.shipY;
        // Every press burns fuel: drift gently, and only outside a dead band.
        int wantedClimb = off > 12 ? 2 : (off < -12 ? -2 : 0);
        if (g.climb > 0 && off > 3) wantedClimb = g.climb;
        if (g.climb < 0 && off < -3) wantedClimb = g.climb;
        if (g.climb < wantedClimb) return "2";
        if (g.climb > wantedClimb) return "8";
        if (g.speed < 12 && (g.baseX == 0 || g.docked == 1)) return "6";
        if (g.shotActive == 0 && g.laser > 60) return " ";
        return nullptr;
    }

    std::uint64_t lastFrame_;
    std::uint64_t frame_ = 0;
    std::int64_t now_ = 0;
    int target_ = 100;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: quorevan-autopilot FRAMES\n";
        return 2;
    }
    Pilot pilot(std::strtoull(argv[1], nullptr, 10));
    auto program = std::make_unique<Program>(pilot);
    pilot.program = program.get();
    program->machine.keyboard.type(KeyText::character('y'));
    program->machine.keyboard.type(KeyText::character(' '));
    try {
        runProgram(*program);
    } catch (const RunEnded&) {
    }
    std::cout << "keys y space\n";
    for (const std::string& line : pilot.lines) std::cout << line << "\n";
    const GameState& g = program->game;
    std::cerr << "sectors " << g.sectors << ", score " << g.score << ", fuel " << g.fuel << ", laser " << g.laser
              << (g.rating.empty() ? "" : ", game over") << "\n";
    return 0;
}
