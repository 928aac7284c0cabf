// What the player sees while the game waits for its sound: a host wrapped around the
// runner's own records, at every wait of the sound clock, the time waited for and what
// the screen holds, and every tone with its start.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "flow/Program.hpp"
#include "hosts/replay/ReplayHost.hpp"
#include "hosts/script/Script.hpp"

namespace quorevan {
namespace {

using replay::ReplayHost;

struct Event {
    enum class Kind { wait, tone, stop, gameEnds };
    Kind kind = Kind::wait;
    std::int64_t ticks32 = 0;  // the time waited for, a tone's start, a silencing's time
    int frequencyHz = 0;
    int durationTicks32 = 0;
    std::uint64_t frame = 0;                           // the play frame it happened in; 0 outside play
    bool shipShown = false;                            // at a wait: the ship's sprite stands at (shipX, shipY)
    std::array<std::uint8_t, screenWidth> gaugeRow{};  // at a wait: a row through the fuel gauge
    std::size_t screen = 0;                            // at a wait and at a game's end: a hash of every pixel
};

constexpr int gaugeRow = 186;

std::size_t at(int x) { return static_cast<std::size_t>(x); }

std::size_t screenHash(const Screen& screen) {
    const Screen::Pixels& p = screen.pixels();
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(p.data()), p.size()));
}

class Recorder final : public Host {
public:
    explicit Recorder(ReplayHost& runner) : runner_(runner) {}
    void watch(const Program& program) { program_ = &program; }
    const std::vector<Event>& events() const { return events_; }

    std::int64_t nowTicks32() override { return runner_.nowTicks32(); }
    void waitUntilTicks32(std::int64_t ticks32) override {
        Event e = now(Event::Kind::wait, ticks32);
        const Screen& screen = program_->machine.screen;
        e.shipShown = shipShown();
        for (int x = 0; x < screenWidth; ++x) e.gaugeRow[at(x)] = screen.pixel(x, gaugeRow);
        e.screen = screenHash(screen);
        events_.push_back(e);
        runner_.waitUntilTicks32(ticks32);
    }
    void toneQueued(int frequencyHz, std::int64_t startTicks32, int durationTicks32) override {
        Event e = now(Event::Kind::tone, startTicks32);
        e.frequencyHz = frequencyHz;
        e.durationTicks32 = durationTicks32;
        events_.push_back(e);
        runner_.toneQueued(frequencyHz, startTicks32, durationTicks32);
    }
    void speakerStopped(std::int64_t atTicks32) override {
        events_.push_back(now(Event::Kind::stop, atTicks32));
        runner_.speakerStopped(atTicks32);
    }
    void awaitKey() override { runner_.awaitKey(); }
    void gameBegins(const GameState& g) override { runner_.gameBegins(g); }
    void frameBegins(const GameState& g) override {
        inFrame_ = true;
        runner_.frameBegins(g);
    }
    void beforeKeyStep(const GameState& g) override { runner_.beforeKeyStep(g); }
    void frameEnds(const GameState& g) override {
        inFrame_ = false;
        runner_.frameEnds(g);
    }
    void gameEnds(const GameState& g) override {
        inFrame_ = false;
        Event e = now(Event::Kind::gameEnds, runner_.nowTicks32());
        e.screen = screenHash(program_->machine.screen);
        events_.push_back(e);
        runner_.gameEnds(g);
    }
    void moment(Moment m) override { runner_.moment(m); }

private:
    Event now(Event::Kind kind, std::int64_t ticks32) const {
        Event e;
        e.kind = kind;
        e.ticks32 = ticks32;
        e.frame = inFrame_ ? runner_.frames() : 0;
        return e;
    }
    // Drawn by exclusive-or over a mostly empty sky: shown when nearly every pixel of the
    // sprite is on the screen in its colour, hidden when nearly none is.
    bool shipShown() const {
        const Sprite& ship = program_->machine.sprites.ship;
        const Screen& screen = program_->machine.screen;
        const GameState& g = program_->game;
        int drawn = 0;
        int matching = 0;
        for (int j = 0; j < ship.height; ++j) {
            for (int i = 0; i < ship.width; ++i) {
                const int x = g.shipX + i;
                const int y = g.shipY + j;
                if (ship.at(i, j) == 0 || x < 0 || x >= screenWidth || y < 0 || y >= screenHeight) continue;
                ++drawn;
                matching += screen.pixel(x, y) == ship.at(i, j);
            }
        }
        return drawn > 0 && matching * 10 >= drawn * 9;
    }

    ReplayHost& runner_;
    const Program* program_ = nullptr;
    std::vector<Event> events_;
    bool inFrame_ = false;
};

std::vector<Event> record(const std::string& script) {
    ReplayHost runner(std::get<script::Script>(script::parseScript(script)), {});
    Recorder recorder(runner);
    auto program = std::make_unique<Program>(recorder);
    recorder.watch(*program);
    runner.play(*program);
    return recorder.events();
}

// The ship sinks into the ground again and again until a crash leaves the fuel at 60.
std::string crashingGame() {
    std::string script = "keys y space\n";
    for (int frame = 1; frame <= 3000; ++frame) script += "at " + std::to_string(frame) + " 2\n";
    return script;
}

const std::vector<Event>& crashes() {
    static const std::vector<Event> events = record(crashingGame());
    return events;
}

bool isTone(const Event& e) { return e.kind == Event::Kind::tone; }

// Whether the tone at `i` first waited for its own start: the foreground's mark.
bool waitedForItsStart(const std::vector<Event>& events, std::size_t i) {
    return i > 0 && events[i - 1].kind == Event::Kind::wait && events[i - 1].ticks32 == events[i].ticks32;
}

constexpr int sweepTicks32 = 32;  // each gauge column's tone lasts one tick

TEST(SoundTiming, TheFuelSweepWaitsColumnByColumn) {
    const std::vector<Event>& events = crashes();
    int sweeps = 0;
    int lastColumn = 0;
    const Event* previous = nullptr;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        if (!isTone(e) || e.durationTicks32 != sweepTicks32) continue;
        const int column = (e.frequencyHz - 100) / 4;
        SCOPED_TRACE("sweep tone of column " + std::to_string(column) + " in frame " + std::to_string(e.frame));
        ASSERT_TRUE(waitedForItsStart(events, i)) << "the tone did not wait for the one before it";
        const Event& wait = events[i - 1];
        EXPECT_EQ(wait.gaugeRow[at(std::min(column, screenWidth - 1))], 0)
            << "the column is not off the gauge while its tone waits";
        if (previous != nullptr && previous->frame == wait.frame) {
            for (int x = 0; x < screenWidth; ++x) {
                if (x == column) continue;
                EXPECT_EQ(wait.gaugeRow[at(x)], previous->gaugeRow[at(x)]) << "column " << x << " changed as well";
            }
        }
        previous = &wait;
        ++sweeps;
        lastColumn = column;
    }
    EXPECT_GE(sweeps, 11 * 20) << "too few crashes to see the sweep";
    EXPECT_EQ(sweeps % 11, 0);
    EXPECT_EQ(lastColumn, 60) << "the last crash should leave the fuel at 60";
}

// The way back of an explosion: after each silencing (piece 1), pieces 2 to 32.
TEST(SoundTiming, TheExplosionWaitsWithTheShipShownOnTheWayBack) {
    const std::vector<Event>& events = crashes();
    int explosions = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind != Event::Kind::stop || events[i].frame == 0) continue;
        std::vector<std::size_t> tones;
        for (std::size_t k = i + 1; k < events.size() && tones.size() < 31; ++k) {
            if (isTone(events[k])) tones.push_back(k);
        }
        ASSERT_EQ(tones.size(), 31u);
        for (std::size_t n = 0; n < tones.size(); ++n) {
            const int piece = static_cast<int>(n) + 2;
            const Event& tone = events[tones[n]];
            SCOPED_TRACE("piece " + std::to_string(piece) + " in frame " + std::to_string(tone.frame));
            EXPECT_EQ(tone.durationTicks32, durationTicks32(piece / 100.0));
            // Piece 2 follows a silencing and starts at once; every later one waits.
            if (piece == 2) continue;
            ASSERT_TRUE(waitedForItsStart(events, tones[n]));
            EXPECT_TRUE(events[tones[n] - 1].shipShown) << "the ship is hidden while the tone waits";
        }
        ++explosions;
    }
    EXPECT_GE(explosions, 3 * 20);
}

// The way out: 96 tones of 3/32 tick before the first silencing, each waiting with the
// ship erased while the cloud spreads.
TEST(SoundTiming, TheExplosionWaitsWithTheShipErasedOnTheWayOut) {
    const std::vector<Event>& events = crashes();
    int explosions = 0;
    std::uint64_t lastFrame = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind != Event::Kind::stop || events[i].frame == 0 || events[i].frame == lastFrame) continue;
        lastFrame = events[i].frame;  // the first silencing of this explosion
        std::vector<std::size_t> tones;
        for (std::size_t k = i; k-- > 0 && tones.size() < 96;) {
            if (isTone(events[k])) tones.push_back(k);
        }
        ASSERT_EQ(tones.size(), 96u);
        for (const std::size_t k : tones) {
            ASSERT_EQ(events[k].durationTicks32, 3);
            ASSERT_TRUE(waitedForItsStart(events, k));
            EXPECT_FALSE(events[k - 1].shipShown) << "frame " << events[k].frame;
        }
        ++explosions;
    }
    EXPECT_GE(explosions, 20);
}

TEST(SoundTiming, TheGameOverToneWaitsForAllSoundBeforeTheTextAppears) {
    struct Case {
        const char* how;
        std::string script;
    };
    const Case cases[] = {
        {"a crash leaves 60", crashingGame()},
        {"the quit key, with thrust tunes still queued", "keys y space\nat 3 6 6\nat 5 6 6\nat 6 *\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const std::vector<Event> events = record(c.script);
        std::size_t end = 0;
        while (end < events.size() && events[end].kind != Event::Kind::gameEnds) ++end;
        ASSERT_LT(end, events.size());
        std::size_t tone = end + 1;
        while (tone < events.size() && !isTone(events[tone])) ++tone;
        ASSERT_LT(tone, events.size());
        EXPECT_EQ(events[tone].frequencyHz, 100);
        EXPECT_EQ(events[tone].durationTicks32, 320);
        ASSERT_TRUE(waitedForItsStart(events, tone)) << "the game-over tone did not wait for the sound before it";
        EXPECT_GT(events[tone].ticks32, events[end].ticks32) << "nothing was left sounding to wait for";
        EXPECT_EQ(events[tone - 1].screen, events[end].screen) << "the text was up before the tone began";
    }
}

TEST(SoundTiming, TheTitleToneReturnsWhileItPlays) {
    const std::vector<Event> events = record("keys y\n");
    std::vector<const Event*> waits;
    int tones = 0;
    for (const Event& e : events) {
        if (isTone(e) && ++tones == 100) break;
        if (e.kind == Event::Kind::wait) waits.push_back(&e);
    }
    ASSERT_EQ(waits.size(), 99u) << "every title tone but the first waits for the one before";
    EXPECT_EQ(waits.back()->ticks32, 1584) << "the last one starts at 1584 and plays on to 1600";
}

}  // namespace
}  // namespace quorevan
