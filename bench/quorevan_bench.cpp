// Frames per second of the headless runner: ReplayHost, Program and runFrame, the very
// code quorevan-replay runs, on stretches of real play reached by playing a script.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Mix.hpp"
#include "flow/Program.hpp"
#include "hosts/replay/ReplayHost.hpp"
#include "hosts/script/Script.hpp"
#include "support/Lookahead.hpp"
#include "support/Pilot.hpp"

namespace {

using namespace quorevan;
using namespace quorevan::replay;

// How many frames of a game a stretch plays before it starts over.
constexpr std::uint64_t stretchFrames = 1000;

// Thrown from the host's per-frame callback to stop a run at a chosen frame.
struct Stop {};

using testing::allSlotsOut;
using testing::LookaheadPilot;
using testing::Pilot;

script::Script parsed(const std::string& text) { return std::get<script::Script>(script::parseScript(text)); }

struct Recording {
    std::string script;
    std::uint64_t frames = 0;       // play frames the recording ran
    std::uint64_t allOutFrame = 0;  // the first frame that ended with every slot out; 0 if none
};

// Plays one game with the pilot at the keys, writing down each key as the `at` line that
// types it at the same key step: the runner replaying the script plays the same game.
Recording record(Pilot pilot, std::uint64_t lastFrame, std::uint64_t framesAfterAllOut) {
    Recording r;
    r.script = "keys y space\n";
    ReplayHost host(parsed(r.script), {});
    auto program = std::make_unique<Program>(host);
    host.onFrameShot([&](std::uint64_t frame) {
        const GameState& g = program->game;
        if (r.allOutFrame == 0 && allSlotsOut(g)) r.allOutFrame = frame;
        if (frame >= lastFrame || (r.allOutFrame != 0 && frame >= r.allOutFrame + framesAfterAllOut)) throw Stop{};
        if (g.fuel <= 60) return;  // the game is over
        if (const char* key = pilot.keyFor(g)) {
            program->machine.keyboard.type(script::keyNamed(key));
            r.script += "at " + std::to_string(frame + 1) + " " + key + "\n";
        }
    });
    try {
        host.play(*program);
    } catch (const Stop&) {
    }
    r.frames = host.frames();
    return r;
}

void crowd(Program& p);

// The late game: full speed to sector 1000, flown by the lookahead pilot. At the first frame
// that ends there every empty object slot is filled as in the crowded mid-game, and from
// then on the pilot of the crowded mid-game flies alone (speed 4, firing, hit as it comes)
// for `framesAfter` frames or to the game's end.
struct LateRecording {
    std::string script;
    std::uint64_t lateFrame = 0;  // the first frame that ended at sector 1000; 0 if none
};

constexpr int lateSector = 1000;
// The busy games' pilot: full speed until every slot is out, then `speed`; it sinks to a base
// early and steers close to its row.
Pilot::Options busyPilot(int speed) {
    return {.busyCruise = speed, .baseLookoutColumn = 600, .baseSlackRows = 3, .baseClimb = 4};
}

LateRecording recordLate(std::uint64_t framesAfter) {
    LateRecording r;
    r.script = "keys y space\n";
    ReplayHost host(parsed(r.script), {});
    auto program = std::make_unique<Program>(host);
    Pilot::Options reaching = busyPilot(12);
    reaching.fires = false;
    LookaheadPilot lookahead{Pilot(reaching)};
    Pilot late(busyPilot(4));
    host.onFrameShot([&](std::uint64_t frame) {
        const GameState& g = program->game;
        if (r.lateFrame == 0 && g.sectors >= lateSector) {
            r.lateFrame = frame;
            crowd(*program);
        }
        if (r.lateFrame != 0 && frame >= r.lateFrame + framesAfter) throw Stop{};
        if (g.fuel <= gaugeEmptyColumn) return;  // the game is over
        if (const char* key = r.lateFrame == 0 ? lookahead.keyFor(*program) : late.keyFor(g)) {
            program->machine.keyboard.type(script::keyNamed(key));
            r.script += "at " + std::to_string(frame + 1) + " " + key + "\n";
        }
    });
    try {
        host.play(*program);
    } catch (const Stop&) {
    }
    return r;
}

// What a frame leaves on the field, summed over frames.
struct Tally {
    double slotsOut = 0;  // orbs, satellites and cruisers on the screen
    double shots = 0;     // frames ending with a laser shot in flight
    double bolts = 0;
    double fired = 0;
    double hits = 0;  // frames in which the ship was hit
    double refuels = 0;

    Tally& operator+=(const Tally& t) {
        slotsOut += t.slotsOut;
        shots += t.shots;
        bolts += t.bolts;
        fired += t.fired;
        hits += t.hits;
        refuels += t.refuels;
        return *this;
    }
    Tally times(double n) const { return {slotsOut * n, shots * n, bolts * n, fired * n, hits * n, refuels * n}; }
};

Tally tallyOf(const GameState& before, const GameState& after) {
    Tally t;
    for (int i = 1; i <= 2; ++i) {
        t.slotsOut += (after.orbX[at(i)] != 0) + (after.satelliteX[at(i)] != 0) + (after.cruiserX[at(i)] != 0);
        t.bolts += after.boltActive[at(i)];
    }
    t.shots = after.shotActive;
    t.fired = after.laser < before.laser;
    // A hit costs 10 fuel, a motion key 1; a hit leaving 60 ends the game.
    t.hits = before.fuel - after.fuel >= 10 || (after.fuel == 60 && before.fuel > 61);
    t.refuels = after.docked > before.docked;
    return t;
}

// Machine holds references, so it cannot be assigned whole; its devices can. The speaker
// holds one too, so it is rebuilt in place from the copy, on the same host.
void copyRun(Program& to, const Program& from) {
    to.game = from.game;
    to.machine.screen = from.machine.screen;
    to.machine.keyboard = from.machine.keyboard;
    to.machine.rng = from.machine.rng;
    to.machine.sprites = from.machine.sprites;
    std::destroy_at(&to.machine.speaker);
    std::construct_at(&to.machine.speaker, from.machine.speaker);
}

#if QUOREVAN_COUNT_WORK
// What the devices of a run have been handed so far.
struct Work {
    ScreenWork screen;
    std::uint64_t draws = 0;
    std::uint64_t tones = 0;
    std::uint64_t keys = 0;
};

Work workOf(const Machine& m) { return {m.screen.work(), m.rng.draws(), m.speaker.tonesQueued(), m.keyboard.reads()}; }

// The work a frame did on average between two counts, in thousandths.
bench::Mix mixBetween(const Work& before, const Work& after, std::uint64_t frames) {
    const auto milli = [frames](std::uint64_t n) {
        return static_cast<int>((n * 1000 + frames / 2) / std::max<std::uint64_t>(frames, 1));
    };
    bench::Mix mix;
    for (const ScreenWork::Shape& s : after.screen.shapes) {
        if (s.draws == 0) break;
        std::uint64_t earlier = 0;
        for (const ScreenWork::Shape& b : before.screen.shapes) {
            if (b.width == s.width && b.height == s.height) earlier = b.draws;
        }
        if (s.draws > earlier) mix.shapes.push_back({s.width, s.height, milli(s.draws - earlier)});
    }
    mix.draws = milli(after.draws - before.draws);
    mix.gaugePixels = milli(after.screen.linePixels - before.screen.linePixels);
    mix.debris = milli(after.screen.pixels - before.screen.pixels);
    mix.glyphs = milli(after.screen.glyphs - before.screen.glyphs);
    mix.tones = milli(after.tones - before.tones);
    mix.keys = milli(after.keys - before.keys);
    return mix;
}
#endif

// A stretch of play replayed again and again: the runner playing a script is stopped when
// frame `from` ends, and the program and its host are put back to that moment whenever
// frame `to` has ended or the game has. Every pass plays the same frames, so one counted
// pass tells what all the timed ones met. `prepare`, if given, changes the moment first.
class Stretch {
public:
    Stretch(const std::string& script, std::uint64_t from, std::uint64_t to, void (*prepare)(Program&) = nullptr)
        : host_(parsed(script), {}), program_(std::make_unique<Program>(host_)), to_(to) {
        host_.onFrameShot([from](std::uint64_t frame) {
            if (frame == from) throw Stop{};
        });
        try {
            host_.play(*program_);
        } catch (const Stop&) {
        }
        reached_ = host_.frames() == from;
        host_.onFrameShot(nullptr);
        if (!reached_) return;
        if (prepare != nullptr) prepare(*program_);
        savedHost_.emplace(host_);
        saved_ = std::make_unique<Program>(*program_);
        // The keyboard keeps every key a run has typed; only those still waiting matter, and a
        // long game's thousands would be copied back at every restore.
        Keyboard& keys = saved_->machine.keyboard;
        Keyboard waiting(keys.typeAheadLimit());
        while (keys.waiting() > 0) waiting.type(keys.inkey());
        keys = waiting;

        prefix_.push_back({});
#if QUOREVAN_COUNT_WORK
        const Work workBefore = workOf(program_->machine);
#endif
        GameState before = game();
        while (true) {
            const bool more = frame();
            prefix_.push_back(prefix_.back());
            prefix_.back() += tallyOf(before, game());
            before = game();
            if (!more) break;
        }
        endFrame_ = host_.frames();
#if QUOREVAN_COUNT_WORK
        const Work workAfter = workOf(program_->machine);
        mix_ = mixBetween(workBefore, workAfter, length());
        if (workAfter.screen.otherDraws != workBefore.screen.otherDraws) mix_.shapes.clear();
#endif
        endRng_ = program_->machine.rng.state();
        restore();
    }

    // Plays one frame as playGame does; false once the stretch is over.
    bool frame() {
        GameState& g = program_->game;
        if (runFrame(g, program_->machine) == GameFlow::ends) {
            host_.gameEnds(g);
            return false;
        }
        host_.frameEnds(g);
        return host_.frames() < to_;
    }

    void restore() {
        host_ = *savedHost_;
        copyRun(*program_, *saved_);
    }

    // Whether the pass that just ended played what the counted pass did.
    bool sameCourse() const { return host_.frames() == endFrame_ && program_->machine.rng.state() == endRng_; }

    bool reached() const { return reached_; }
    // The counted pass's work a frame (empty outside a counting build).
    const bench::Mix& mix() const { return mix_; }
    const GameState& game() const { return program_->game; }
    std::uint64_t length() const { return prefix_.size() - 1; }
    // The tally over the first n frames played since the stretch was built.
    Tally over(std::uint64_t n) const {
        Tally t = prefix_.back().times(static_cast<double>(n / length()));
        t += prefix_[n % length()];
        return t;
    }

private:
    ReplayHost host_;
    std::unique_ptr<Program> program_;
    std::uint64_t to_;
    bool reached_ = false;
    std::optional<ReplayHost> savedHost_;
    std::unique_ptr<Program> saved_;
    std::vector<Tally> prefix_;
    std::uint64_t endFrame_ = 0;
    std::uint32_t endRng_ = 0;
    bench::Mix mix_;
};

void timeStretch(benchmark::State& state, Stretch& stretch) {
    for (auto _ : state) {
        if (stretch.frame()) continue;
        state.PauseTiming();
        const bool same = stretch.sameCourse();
        stretch.restore();
        state.ResumeTiming();
        if (!same) {
            state.SkipWithError("a replayed stretch took another course than the counted one");
            break;
        }
    }
    const auto frames = static_cast<std::uint64_t>(state.iterations());
    const Tally t = stretch.over(frames);
    const double perFrame = frames == 0 ? 0.0 : 1.0 / static_cast<double>(frames);
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["slots_out"] = t.slotsOut * perFrame;
    state.counters["shot_share"] = t.shots * perFrame;
    state.counters["bolts"] = t.bolts * perFrame;
    state.counters["fired/1k"] = t.fired * perFrame * 1000;
    state.counters["hits/1k"] = t.hits * perFrame * 1000;
    state.counters["refuels/1k"] = t.refuels * perFrame * 1000;
    state.counters["stretch"] = static_cast<double>(stretch.length());
}

const Recording& openingRecording() {
    static const Recording r = record(Pilot({.cruise = 2, .busyCruise = 2, .fires = false}), 600, 0);
    return r;
}

// Full speed until every slot is out, then the given speed.
const Recording& busyRecording(int speed) {
    static std::map<int, Recording> recordings;
    auto found = recordings.find(speed);
    if (found == recordings.end()) {
        found = recordings.emplace(speed, record(Pilot(busyPilot(speed)), 20000, stretchFrames)).first;
    }
    return found->second;
}

// The first frames after the launch at the lowest speed: one orb, the marker, no shots.
void BM_QuietEarlyGame(benchmark::State& state) {
    const Recording& r = openingRecording();
    Stretch stretch(r.script, 8, r.frames);
    if (!stretch.reached()) {
        state.SkipWithError("the opening did not last to its eighth frame");
        return;
    }
    timeStretch(state, stretch);
}
BENCHMARK(BM_QuietEarlyGame);

// Past sector 41 with both orb, satellite and cruiser slots out, shots and bolts flying.
void BM_BusyMidGame(benchmark::State& state) {
    const Recording& r = busyRecording(static_cast<int>(state.range(0)));
    if (r.allOutFrame == 0) {
        state.SkipWithError("the pilot never had every slot out");
        return;
    }
    Stretch stretch(r.script, r.allOutFrame, r.allOutFrame + stretchFrames);
    if (!stretch.reached() || !allSlotsOut(stretch.game())) {
        state.SkipWithError("the replayed script did not reach the recorded mid-game");
        return;
    }
    timeStretch(state, stretch);
}
BENCHMARK(BM_BusyMidGame)->ArgName("speed")->Arg(12)->Arg(4);

// Puts an object into every empty orb, satellite and cruiser slot, ahead of the ship and
// drawn where it stands, as if all had come back at once.
void crowd(Program& p) {
    GameState& g = p.game;
    Machine& m = p.machine;
    const auto fill = [&](Slots& xs, Slots& ys, const Sprite& sprite, int x, int y) {
        for (int i = 1; i <= 2; ++i) {
            if (xs[at(i)] != 0) continue;
            xs[at(i)] = static_cast<std::int16_t>(x + 40 * i);
            ys[at(i)] = static_cast<std::int16_t>(y + 60 * i);
            m.screen.putSprite(xs[at(i)], ys[at(i)], sprite);
        }
    };
    fill(g.orbX, g.orbY, m.sprites.orb, 170, -20);
    fill(g.satelliteX, g.satelliteY, m.sprites.satellite, 190, 0);
    fill(g.cruiserX, g.cruiserY, m.sprites.cruiser, 210, -40);
}

// Not play as it comes but the fullest screen it can show: the busy mid-game at speed 4
// with every empty slot filled, replayed for the frames its objects take to thin out.
void BM_CrowdedMidGame(benchmark::State& state) {
    const Recording& r = busyRecording(4);
    if (r.allOutFrame == 0) {
        state.SkipWithError("the pilot never had every slot out");
        return;
    }
    Stretch stretch(r.script, r.allOutFrame, r.allOutFrame + 24, crowd);
    if (!stretch.reached()) {
        state.SkipWithError("the replayed script did not reach the recorded mid-game");
        return;
    }
    timeStretch(state, stretch);
}
BENCHMARK(BM_CrowdedMidGame);

// How many frames the late crowded stretch plays: about as long as its objects take to
// thin out at speed 4 with nobody shooting them.
constexpr std::uint64_t lateStretchFrames = 48;

// Sector 1000, reached by play: the cruisers fire at every frame from any column, their bolts
// are fast, and every object slot has just been filled.
void BM_LateCrowdedGame(benchmark::State& state) {
    static const LateRecording r = recordLate(lateStretchFrames);
    if (r.lateFrame == 0) {
        state.SkipWithError("the pilot did not reach sector 1000");
        return;
    }
    Stretch stretch(r.script, r.lateFrame, r.lateFrame + lateStretchFrames, crowd);
    if (!stretch.reached() || stretch.game().sectors < lateSector) {
        state.SkipWithError("the replayed script did not reach the recorded late game");
        return;
    }
    timeStretch(state, stretch);
    state.counters["first_frame"] = static_cast<double>(r.lateFrame + 1);
}
BENCHMARK(BM_LateCrowdedGame);

// The whole runner path on the busy script: parse it, start the program (images, title,
// instructions) and play up to the end of the busy stretch.
void BM_WholeRun(benchmark::State& state) {
    const Recording& r = busyRecording(12);
    const std::uint64_t lastFrame = r.allOutFrame + stretchFrames;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        auto script = script::parseScript(r.script);
        ReplayHost host(std::move(std::get<script::Script>(script)), ReplayHost::Options{lastFrame, nullptr, nullptr});
        auto program = std::make_unique<Program>(host);
        const EndReason reason = host.play(*program);
        benchmark::DoNotOptimize(reason);
        frames += host.frames();
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["frames/run"] =
        state.iterations() == 0 ? 0.0 : static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond);

std::string cpuModel() {
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line)) {
        if (line.rfind("model name", 0) == 0) {
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
        }
    }
    return "unknown";
}

// The busy mid-game's counted work a frame, on one line; nothing when the pilot's game does
// not reach it or this is no counting build.
std::optional<std::string> busyMix() {
    if (!QUOREVAN_COUNT_WORK) return std::nullopt;
    const Recording& r = busyRecording(12);
    if (r.allOutFrame == 0) return std::nullopt;
    Stretch stretch(r.script, r.allOutFrame, r.allOutFrame + stretchFrames);
    if (!stretch.reached() || stretch.mix().shapes.empty()) return std::nullopt;
    return bench::format(stretch.mix());
}

}  // namespace

// Beside Google Benchmark's own options: --count-mix prints the busy mid-game's counted work
// a frame (a counting build only) and --bound-mix=MIX adds BM_LowerBoundAt/busy at that mix.
int main(int argc, char** argv) {
    std::vector<char*> kept;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--count-mix") {
            const auto mix = busyMix();
            if (!mix) {
                std::fprintf(stderr, "quorevan-bench: --count-mix needs the counting build (cmake --preset count)\n");
                return 1;
            }
            std::printf("%s\n", mix->c_str());
            return 0;
        }
        if (arg.starts_with("--bound-mix=")) {
            const auto mix = bench::parseMix(arg.substr(12));
            if (!mix) {
                std::fprintf(stderr, "quorevan-bench: --bound-mix: not a mix: %s\n", argv[i] + 12);
                return 1;
            }
            bench::registerLowerBoundAt("busy", *mix);
            continue;
        }
        kept.push_back(argv[i]);
    }
    bench::registerLowerBoundAt("fixed", bench::fixedMix());
    argc = static_cast<int>(kept.size());
    argv = kept.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::AddCustomContext("cpu_model", cpuModel());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
