// How long ← takes while watching an hour's recording: the session replays the script
// headless from its start (72,000 play frames at 20 a second) before the window goes on.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "flow/Program.hpp"
#include "hosts/common/session/Session.hpp"
#include "hosts/script/Script.hpp"

namespace {

using namespace quorevan;

constexpr std::uint64_t hourFrames = 20 * 60 * 60;

struct Arrived {};

// The window: never reached before the wanted frame; its first frame ends the measurement.
class Window final : public Host {
public:
    std::int64_t nowTicks32() override { return 0; }
    void waitUntilTicks32(std::int64_t) override {}
    void toneQueued(int, std::int64_t, int) override {}
    void speakerStopped(std::int64_t) override {}
    void awaitKey() override { throw Arrived{}; }
    void frameEnds(const GameState&) override { throw Arrived{}; }
    void gameEnds(const GameState&) override { throw Arrived{}; }
};

// An hour of play: a key every few frames, and every 3000 frames the game ended and a new
// one begun (a game lost earlier waits at its game-over screen for that line's Return).
script::Script hourScript() {
    std::string text = "keys y space\n";
    static constexpr const char* keys[] = {"6", "8", "space", "2", "4", "space", "6", "2"};
    for (std::uint64_t f = 2; f < hourFrames + 6000; f += 7) {
        text += "at " + std::to_string(f) + " " + keys[f % 8] + "\n";
        if (f % 3000 < 7) text += "at " + std::to_string(f) + " * return y space\n";
    }
    return std::get<script::Script>(script::parseScript(text));
}

void windBackAnHour(benchmark::State& state) {
    const script::Script script = hourScript();
    Window window;
    std::uint64_t reached = 0;
    for (auto _ : state) {
        host::SessionHost session(window, 20);
        session.watch(script);
        auto program = std::make_unique<Program>(session, pcTypeAheadKeys);
        session.begin(*program, hourFrames);
        try {
            runProgram(*program);
        } catch (const Arrived&) {
        }
        reached = session.frames();
    }
    state.counters["frames"] = static_cast<double>(reached);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(reached), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(windBackAnHour)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
