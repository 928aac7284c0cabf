// quorevan-autopilot: flies a game by looking at its state and writes down the keys it
// pressed as a replay script, so long games that reach the late objects can be replayed.
//
//   quorevan-autopilot FRAMES > game.script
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
#include "support/Pilot.hpp"

using namespace quorevan;

namespace {

// The cockpit: a virtual clock, the pilot at each key step, and every key written down.
class Cockpit final : public Host {
public:
    explicit Cockpit(std::uint64_t lastFrame) : lastFrame_(lastFrame) {}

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
        const char* key = pilot_.keyFor(g);
        if (key == nullptr) return;
        program->machine.keyboard.type(script::keyNamed(key));
        lines.push_back("at " + std::to_string(frame_) + " " + key);
    }

private:
    std::uint64_t lastFrame_;
    std::uint64_t frame_ = 0;
    std::int64_t now_ = 0;
    testing::Pilot pilot_;
};

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t frames = 0;
    const std::string_view text = argc == 2 ? argv[1] : "";
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frames);
    if (argc != 2 || error != std::errc{} || end != text.data() + text.size() || frames == 0) {
        std::cerr << "usage: quorevan-autopilot FRAMES (a whole number of frames, at least 1)\n";
        return 2;
    }
    Cockpit cockpit(frames);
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
