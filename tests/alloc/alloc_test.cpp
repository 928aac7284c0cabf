// A play frame never touches the heap. The heap counter of the test kit replaces the global
// allocation functions, and a host wrapped around the runner's own reads the counts where
// each frame begins and where it ends, while the pilot plays two games through the runner.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "flow/Program.hpp"
#include "hosts/replay/ReplayHost.hpp"
#include "hosts/script/Script.hpp"
#include "support/HeapCounter.hpp"
#include "support/Pilot.hpp"

namespace quorevan {
namespace {

using replay::EndReason;
using replay::ReplayHost;

// What can happen in a frame, each read off the game state or the host calls.
enum class Event : std::uint8_t {
    keyStep,
    thrust,
    fired,
    targetShot,
    shipHit,
    refuel,
    release,
    reentry,
    sectorPassed,
    pointsScored,  // the score reprinted for something other than a sector
    boltFired,
    pause,
    gameEnd,
};
constexpr int eventKinds = 13;

const char* nameOf(Event e) {
    static constexpr std::array<const char*, eventKinds> names = {
        "keyStep", "thrust",       "fired",        "targetShot", "shipHit", "refuel",  "release",
        "reentry", "sectorPassed", "pointsScored", "boltFired",  "pause",   "gameEnd",
    };
    return names[static_cast<std::size_t>(e)];
}

void PrintTo(Event e, std::ostream* os) { *os << nameOf(e); }

std::uint32_t bit(Event e) { return 1u << static_cast<unsigned>(e); }

bool shipWasHit(const GameState& before, const GameState& after) {
    // A hit costs 10 fuel and a motion key 1; a hit that leaves 60 ends the game.
    return before.fuel - after.fuel >= 10 || (after.fuel == 60 && before.fuel > 61);
}

// Whether a slot that was empty (0) before is taken after.
bool anyFilled(const Slots& before, const Slots& after, int count) {
    for (int i = 1; i <= count; ++i) {
        if (before[at(i)] == 0 && after[at(i)] != 0) return true;
    }
    return false;
}

std::uint32_t eventsBetween(const GameState& before, const GameState& after) {
    std::uint32_t events = 0;
    const auto mark = [&](Event e, bool happened) {
        if (happened) events |= bit(e);
    };
    const bool fired = after.laser < before.laser;
    const bool hit = shipWasHit(before, after);
    mark(Event::thrust, after.flameShown == 1);
    mark(Event::fired, fired);
    // A shot ended by a target keeps its corner; one that flew off has it cleared.
    mark(Event::targetShot, (before.shotActive == 1 || fired) && after.shotActive == 0 && after.shotX != 0 && !hit);
    mark(Event::shipHit, hit);
    mark(Event::refuel, after.docked > before.docked);
    mark(Event::release, after.spawned > before.spawned || (before.baseX == 0 && after.baseX != 0));
    mark(Event::reentry, anyFilled(before.orbX, after.orbX, before.orbCount) ||
                             anyFilled(before.satelliteX, after.satelliteX, before.satelliteCount) ||
                             anyFilled(before.cruiserX, after.cruiserX, before.cruiserCount));
    mark(Event::sectorPassed, after.sectors != before.sectors);
    mark(Event::pointsScored, after.score != before.score && after.sectors == before.sectors);
    mark(Event::boltFired, anyFilled(before.boltActive, after.boltActive, before.cruiserCount));
    return events;
}

struct FrameRecord {
    std::uint64_t number = 0;
    std::uint64_t heapCalls = 0;  // allocations and frees from the frame's start to its end
    std::uint32_t events = 0;
};

// Passes every call on to the runner's host and counts each frame's heap calls; at the key
// step the player types, unless the script has keys waiting.
class Watch final : public Host {
public:
    explicit Watch(ReplayHost& runner) : runner_(runner) { frames_.reserve(20000); }

    void drive(Keyboard& keyboard) { keyboard_ = &keyboard; }
    // Work the host does inside every frame, at the key step.
    void inFrame(std::function<void()> work) { work_ = std::move(work); }
    const std::vector<FrameRecord>& frames() const { return frames_; }

    std::int64_t nowTicks32() override { return runner_.nowTicks32(); }
    void waitUntilTicks32(std::int64_t ticks32) override { runner_.waitUntilTicks32(ticks32); }
    void toneQueued(int frequencyHz, std::int64_t startTicks32, int durationTicks32) override {
        runner_.toneQueued(frequencyHz, startTicks32, durationTicks32);
    }
    void speakerStopped(std::int64_t atTicks32) override { runner_.speakerStopped(atTicks32); }
    void awaitKey() override {
        if (inFrame_) events_ |= bit(Event::pause);
        runner_.awaitKey();
    }
    void gameBegins(const GameState& g) override { runner_.gameBegins(g); }
    void frameBegins(const GameState& g) override {
        heapAtStart_ = testing::heapCounts();
        inFrame_ = true;
        events_ = 0;
        before_ = g;
        runner_.frameBegins(g);
    }
    void beforeKeyStep(const GameState& g) override {
        events_ |= bit(Event::keyStep);
        runner_.beforeKeyStep(g);
        if (work_) work_();
        if (keyboard_->waiting() == 0) {
            if (const char* key = pilot_.keyFor(g)) keyboard_->type(script::keyNamed(key));
        }
    }
    void frameEnds(const GameState& g) override {
        frameOver(g);
        runner_.frameEnds(g);
    }
    void gameEnds(const GameState& g) override {
        events_ |= bit(Event::gameEnd);
        frameOver(g);
        runner_.gameEnds(g);
    }
    void moment(Moment m) override { runner_.moment(m); }

private:
    void frameOver(const GameState& g) {
        const std::uint64_t heapCalls = testing::heapCounts().callsSince(heapAtStart_);
        inFrame_ = false;
        frames_.push_back({runner_.frames(), heapCalls, events_ | eventsBetween(before_, g)});
    }

    ReplayHost& runner_;
    testing::Pilot pilot_{{.baseLookoutColumn = 600, .baseSlackRows = 3, .baseClimb = 4}};  // refuels
    Keyboard* keyboard_ = nullptr;
    std::function<void()> work_;
    std::vector<FrameRecord> frames_;
    GameState before_;
    std::uint32_t events_ = 0;
    bool inFrame_ = false;
    testing::HeapCounts heapAtStart_;
};

// Two games: a pause early in the first and one in its busy part; at the game-over
// screen Return, and the second game starts like the first.
constexpr const char* twoGames =
    "keys y space\n"
    "at 300 a\n"
    "at 301 space\n"
    "at 1200 a\n"
    "at 1201 space\n"
    "at 100000 return\n"
    "at 100000 y\n"
    "at 100000 space\n";

struct Played {
    std::vector<FrameRecord> frames;
    std::uint64_t logged = 0;  // bytes of tone log handed on
    EndReason reason = EndReason::leave;
    std::uint64_t games = 0;
};

Played play(std::uint64_t lastFrame, std::function<void()> work = {}) {
    // Both tone logs on, as a run with --sound and --tones has them: their text is
    // gathered and handed on in blocks inside the frames.
    std::uint64_t logged = 0;
    const replay::LogSink count = [&logged](std::string_view block) { logged += block.size(); };
    // The script is read from a file as the run goes, the way the runner reads it.
    std::FILE* script = std::tmpfile();
    std::fputs(twoGames, script);
    std::fflush(script);
    std::rewind(script);
    script::ScriptReader reader(fileno(script));
    ReplayHost runner(reader, ReplayHost::Options{lastFrame, count, count});
    Watch watch(runner);
    auto program = std::make_unique<Program>(watch);
    watch.drive(program->machine.keyboard);
    watch.inFrame(std::move(work));
    Played run;
    run.reason = runner.play(*program);
    run.games = runner.games();
    run.frames = watch.frames();
    run.logged = logged;
    std::fclose(script);
    return run;
}

const Played& twoBusyGames() {
    static const Played run = play(20000);
    return run;
}

std::string describe(const FrameRecord& f) {
    std::string text = "frame " + std::to_string(f.number) + ": " + std::to_string(f.heapCalls) + " heap calls in";
    for (int e = 0; e < eventKinds; ++e) {
        if ((f.events & bit(static_cast<Event>(e))) != 0) text += std::string(" ") + nameOf(static_cast<Event>(e));
    }
    return text;
}

TEST(FrameHeap, NoFrameOfTwoBusyGamesAllocatesOrFrees) {
    const Played& run = twoBusyGames();
    ASSERT_EQ(run.games, 2u);
    ASSERT_EQ(run.reason, EndReason::script) << "the second game should end at its game-over screen";
    ASSERT_GT(run.frames.size(), 2000u);
    ASSERT_GT(run.logged, 4 * replay::LogBlock::blockBytes) << "the logs should fill blocks in the frames";
    std::string offenders;
    int shown = 0;
    for (const FrameRecord& f : run.frames) {
        if (f.heapCalls != 0 && shown++ < 10) offenders += describe(f) + "\n";
    }
    EXPECT_EQ(shown, 0) << offenders;
}

class EveryKindOfFrame : public ::testing::TestWithParam<Event> {};

TEST_P(EveryKindOfFrame, HappensInPlayAndAllocatesNothing) {
    const Played& run = twoBusyGames();
    int seen = 0;
    for (const FrameRecord& f : run.frames) {
        if ((f.events & bit(GetParam())) == 0) continue;
        ++seen;
        EXPECT_EQ(f.heapCalls, 0u) << describe(f);
    }
    EXPECT_GT(seen, 0) << "no frame of the two games had " << nameOf(GetParam());
}

INSTANTIATE_TEST_SUITE_P(FrameHeap, EveryKindOfFrame,
                         ::testing::Values(Event::keyStep, Event::thrust, Event::fired, Event::targetShot,
                                           Event::shipHit, Event::refuel, Event::release, Event::reentry,
                                           Event::sectorPassed, Event::pointsScored, Event::boltFired, Event::pause,
                                           Event::gameEnd),
                         [](const ::testing::TestParamInfo<Event>& param) { return std::string(nameOf(param.param)); });

// The watch itself: a host that allocates at every key step must be caught there.
TEST(FrameHeap, TheWatchCatchesAHostThatAllocatesInAFrame) {
    std::string note;
    std::vector<std::uint64_t> keySteps;
    struct Case {
        const char* what;
        std::function<void()> work;
        bool everyKeyStep;  // or only now and then, as a vector grows
    };
    const Case cases[] = {
        {"writes a note", [&] { note = std::string(64, '.'); }, true},
        {"keeps a growing list", [&] { keySteps.push_back(keySteps.size()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Played run = play(400, c.work);
        ASSERT_EQ(run.reason, EndReason::frames);
        std::size_t keyStepFrames = 0;
        std::size_t caught = 0;
        for (const FrameRecord& f : run.frames) {
            if ((f.events & bit(Event::keyStep)) == 0) continue;
            ++keyStepFrames;
            if (f.heapCalls != 0) ++caught;
        }
        ASSERT_GT(keyStepFrames, 300u);
        if (c.everyKeyStep) {
            EXPECT_EQ(caught, keyStepFrames);
        } else {
            EXPECT_GT(caught, 0u);
            EXPECT_LT(caught, keyStepFrames);
        }
    }
}

}  // namespace
}  // namespace quorevan
