// The live host against a platform whose clock moves only as the host sleeps, with events
// that come at set times: what every live front end gets from it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flow/Program.hpp"
#include "hosts/common/live/LiveHost.hpp"
#include "hosts/common/sound/SoundClock.hpp"
#include "hosts/common/sound/SpeakerSignal.hpp"
#include "hosts/script/KeyNames.hpp"
#include "support/LiveFakes.hpp"

namespace quorevan::host {
namespace {

using testing::FakePlatform;
using testing::FakeSound;
using testing::ms;

struct Heard final : LiveObserver {
    std::vector<std::string> lines;
    bool hold = false;
    void event(Event e, std::int64_t sample) override {
        static constexpr const char* names[] = {"picture", "farewell", "suspend", "resume", "rest", "wake"};
        lines.push_back(std::string(names[static_cast<int>(e)]) + " " + std::to_string(sample));
    }
    void key(KeyText key, bool repeat, bool kept, std::int64_t, std::int64_t) override {
        lines.push_back("key " + script::nameOfKey(key) + (repeat ? " repeat" : "") + (kept ? "" : " lost"));
    }
    void frameShown(std::int64_t frame, int, std::int64_t sample) override {
        lines.push_back("frame " + std::to_string(frame));
        frameSamples.push_back(sample);
    }
    std::vector<std::int64_t> frameSamples;
    bool holding() override { return hold; }
};

// A port layer as a test drives it.
struct TestPort final : PortLayer {
    std::string takes;  // the name of the key it takes
    bool keeps = false;
    bool suspend = false;
    bool quit = false;
    std::vector<std::string> heard;
    std::vector<std::string> released;
    bool takeKey(const KeyPress& press) override {
        heard.push_back(press.name);
        return press.name == takes;
    }
    void keyReleased(const KeyPress& press) override { released.push_back(press.name); }
    bool keepsKeys() const override { return keeps; }
    bool suspends() const override { return suspend; }
    bool quitRequested() const override { return quit; }
    // A dimmed picture: every pixel its colour number plus four, the port's own colours half as bright.
    void overlay(ShownPicture& picture) override {
        if (!suspend) return;
        for (std::size_t i = 0; i < 4; ++i) {
            const Rgb c = picture.colours[i];
            picture.colours[4 + i] = {static_cast<std::uint8_t>(c.r / 2), static_cast<std::uint8_t>(c.g / 2),
                                      static_cast<std::uint8_t>(c.b / 2)};
        }
        for (std::uint8_t& p : picture.pixels) p = static_cast<std::uint8_t>(p | 4);
    }
};

KeyPress pressOf(const char* name) {
    const KeyText key = script::keyNamed(name);
    return {name, key.empty() ? std::nullopt : std::optional(key)};
}

class LiveHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        sound = std::make_unique<FakeSound>(platform.now);
        live = std::make_unique<LiveHost>(platform, sound.get(), 20, true);
        program = std::make_unique<Program>(*live, pcTypeAheadKeys);
        live->attach(program->machine);
        live->observe(&heard);
        live->addPort(port);
    }
    std::string typed() {
        std::string keys;
        for (KeyText k = program->machine.keyboard.inkey(); !k.empty(); k = program->machine.keyboard.inkey()) {
            keys += script::nameOfKey(k) + " ";
        }
        return keys;
    }
    // Sound-clock units for a time.
    static std::int64_t ticks32In(std::int64_t nanoseconds) { return ticks32AtSample(samplesIn(nanoseconds)); }

    FakePlatform platform;
    std::unique_ptr<FakeSound> sound;
    std::unique_ptr<LiveHost> live;
    std::unique_ptr<Program> program;
    Heard heard;
    TestPort port;
};

TEST_F(LiveHostTest, AWaitLastsItsSoundTimeAndLeavesOutTheTimeTheWindowWasHidden) {
    const std::int64_t begun = platform.now;
    platform.at(100 * ms, [&] { live->setHidden(true); });
    platform.at(2'100 * ms, [&] { live->setHidden(false); });
    live->waitUntilTicks32(ticks32In(500 * ms));
    // Half a second of the run's time, two seconds of the platform's more.
    EXPECT_GE(live->nowTicks32(), ticks32In(500 * ms));
    EXPECT_NEAR(static_cast<double>(platform.now - begun), 2'500.0 * ms, 10.0 * ms);
    EXPECT_NEAR(static_cast<double>(live->runNanoseconds() - begun), 500.0 * ms, 10.0 * ms);
    ASSERT_EQ(sound->resumedAfter.size(), 1u);
    EXPECT_EQ(sound->suspends, 1);
    EXPECT_NEAR(static_cast<double>(sound->resumedAfter[0]), 2'000.0 * ms, 100.0 * ms);
    EXPECT_EQ(platform.suspensions, (std::vector<bool>{true, false}));
    // The clock stood still: it reads the same as the run stands and as it goes on.
    ASSERT_EQ(heard.lines.size(), 2u);
    EXPECT_EQ(heard.lines[0].substr(0, 8), "suspend ");
    EXPECT_EQ(heard.lines[0].substr(8), heard.lines[1].substr(7)) << heard.lines[1];
}

// The platform's title says "(suspended)" only while the window is away: hidden under a menu
// already up, it hears of it then, and of the end as the window comes back, the menu still up.
TEST_F(LiveHostTest, ThePlatformHearsOfASuspensionOnlyWhileTheWindowIsAway) {
    platform.at(10 * ms, [&] { port.suspend = true; });
    platform.at(200 * ms, [&] { live->setHidden(true); });
    platform.at(400 * ms, [&] {
        live->setHidden(false);
        EXPECT_EQ(platform.suspensions, std::vector<bool>{true});
    });
    platform.at(600 * ms, [&] { port.suspend = false; });
    live->waitUntilTicks32(live->nowTicks32() + ticks32In(100 * ms));
    EXPECT_EQ(platform.suspensions, (std::vector<bool>{true, false}));
    EXPECT_EQ(sound->suspends, 1) << "the run stood still once, for the menu and the hiding alike";
}

// A port's tick comes at the time it asked for, however long the platform would sleep.
TEST_F(LiveHostTest, APortsTickComesWhenItAskedForIt) {
    struct Ticking final : PortLayer {
        std::optional<std::int64_t> at;
        std::vector<std::int64_t> ticks;
        void tick(std::int64_t now) override {
            if (at && now >= *at) {
                ticks.push_back(now);
                at.reset();
            }
        }
        std::optional<std::int64_t> nextTick() const override { return at; }
    } ticking;
    live->addPort(ticking);
    ticking.at = live->runNanoseconds() + 35 * ms;
    const std::int64_t asked = *ticking.at;
    live->waitUntilTicks32(live->nowTicks32() + ticks32In(500 * ms));
    ASSERT_EQ(ticking.ticks.size(), 1u);
    EXPECT_GE(ticking.ticks[0], asked);
    EXPECT_LT(ticking.ticks[0], asked + 5 * ms) << "the sleep before it was cut short for it";
    live->removePort(ticking);
}

// Each suspension is left out once: a run hidden twice loses neither more nor less than the
// two times it stood still.
TEST_F(LiveHostTest, EverySuspensionIsLeftOutOnceHoweverManyCome) {
    const std::int64_t begun = platform.now;
    platform.at(100 * ms, [&] { live->setHidden(true); });
    platform.at(2'100 * ms, [&] { live->setHidden(false); });
    platform.at(2'300 * ms, [&] { live->setHidden(true); });
    platform.at(3'300 * ms, [&] { live->setHidden(false); });
    live->waitUntilTicks32(ticks32In(1'000 * ms));
    EXPECT_NEAR(static_cast<double>(platform.now - begun), 4'000.0 * ms, 10.0 * ms);
    EXPECT_NEAR(static_cast<double>(live->runNanoseconds() - begun), 1'000.0 * ms, 10.0 * ms);
    // And a wait after both is its own length again.
    const std::int64_t from = platform.now;
    live->waitUntilTicks32(live->nowTicks32() + ticks32In(500 * ms));
    EXPECT_NEAR(static_cast<double>(platform.now - from), 500.0 * ms, 10.0 * ms);
    EXPECT_EQ(sound->resumedAfter.size(), 2u);
}

// The sound clock never runs backwards, whatever the device reports: a stalled one that counts
// fewer samples than before leaves the clock where it stood, for the game and for the tests.
TEST_F(LiveHostTest, TheSoundClockNeverRunsBackwards) {
    live->waitUntilTicks32(ticks32In(500 * ms));
    const std::int64_t reached = live->nowTicks32();
    const std::int64_t samples = samplesIn(500 * ms);
    sound->stalledAt = samplesIn(100 * ms);
    EXPECT_GE(live->nowTicks32(), reached);
    live->gameBegins(program->game);
    live->frameEnds(program->game);
    ASSERT_EQ(heard.frameSamples.size(), 1u);
    EXPECT_GE(heard.frameSamples[0], samples);
    EXPECT_GE(live->nowTicks32(), reached);
}

TEST_F(LiveHostTest, FocusLostPausesOnlyWhenThePlayerAsked) {
    const std::int64_t begun = platform.now;
    platform.at(50 * ms, [&] { live->setFocused(false); });
    platform.at(1'050 * ms, [&] { live->setFocused(true); });
    live->waitUntilTicks32(ticks32In(200 * ms));
    EXPECT_NEAR(static_cast<double>(platform.now - begun), 1'200.0 * ms, 10.0 * ms);

    // Without pause-on-focus-loss the same wait takes its own time only.
    LiveHost playsOn(platform, nullptr, 20, false);
    Program other(playsOn, pcTypeAheadKeys);
    playsOn.attach(other.machine);
    const std::int64_t from = platform.now;
    const std::int64_t clock = playsOn.nowTicks32();
    platform.at(50 * ms, [&] { playsOn.setFocused(false); });
    playsOn.waitUntilTicks32(clock + ticks32In(200 * ms));
    EXPECT_NEAR(static_cast<double>(platform.now - from), 200.0 * ms, 10.0 * ms);
}

TEST_F(LiveHostTest, EveryKeyReachesThePortFirstAndWhatItTakesNeverReachesTheGame) {
    port.takes = "q";
    live->keyDown(1, pressOf("y"));
    live->keyDown(2, pressOf("f12"));
    live->keyDown(3, {"q", std::nullopt, true});
    // The text of a key taken comes after it (a desktop's text event): dropped too.
    const std::vector<KeyText> q{script::keyNamed("q")};
    live->textTyped(q);
    live->keyDown(4, {"n", std::nullopt});
    const std::vector<KeyText> n{script::keyNamed("n")};
    live->textTyped(n);
    EXPECT_EQ(typed(), "y n ");
    EXPECT_EQ(port.heard, (std::vector<std::string>{"y", "f12", "q", "n"}));
    live->keyUp(3);
    EXPECT_EQ(port.released, std::vector<std::string>{"q"});

    // While a port keeps the keys (a script plays), neither keys nor pads reach the game.
    port.keeps = true;
    live->keyDown(5, pressOf("space"));
    live->padKeys(LiveHost::padSource(0), {{true, 1, script::keyNamed("space")}});
    EXPECT_EQ(typed(), "");
    port.keeps = false;
    live->padKeys(LiveHost::padSource(0), {{true, 2, script::keyNamed("a")}});
    EXPECT_EQ(typed(), "a ");
}

TEST_F(LiveHostTest, APortThatSuspendsStandsTheRunStillDrawsOverThePictureAndKeepsTheKeys) {
    const std::int64_t begun = platform.now;
    program->machine.screen.setPixel(10, 20, 3);
    port.takes = "escape";
    platform.at(40 * ms, [&] { port.suspend = true; });
    platform.at(500 * ms, [&] { live->keyDown(7, pressOf("y")); });
    platform.at(600 * ms, [&] { live->keyDown(8, pressOf("escape")); });
    platform.at(1'040 * ms, [&] { port.suspend = false; });
    live->waitUntilTicks32(ticks32In(100 * ms));
    EXPECT_NEAR(static_cast<double>(live->runNanoseconds() - begun), 100.0 * ms, 10.0 * ms);
    EXPECT_EQ(sound->suspends, 1);
    EXPECT_EQ(typed(), "") << "no key typed while the run stood still reaches the game";
    EXPECT_EQ(port.heard, (std::vector<std::string>{"y", "escape"}));
    // While it stood, the picture shown was the port's: the screen's numbers moved to its
    // colours, dimmed; before and after, the screen's own.
    bool overlaid = false;
    for (const ShownPicture& p : platform.shown) {
        const std::size_t at = 20 * screenWidth + 10;
        if (p.pixels[at] == 7) {
            overlaid = true;
            EXPECT_EQ(p.colours[7].r, p.colours[3].r / 2);
        } else {
            EXPECT_EQ(p.pixels[at], 3);
        }
    }
    EXPECT_TRUE(overlaid);
    EXPECT_EQ(platform.shown.back().pixels[20 * screenWidth + 10], 3);
}

TEST_F(LiveHostTest, AQuitEndsTheRunAsAClosedWindowDoesEvenWhileItStandsStill) {
    live->beforeKeyStep(program->game);
    port.quit = true;
    EXPECT_THROW(live->beforeKeyStep(program->game), RunEnded);
    port.quit = false;
    platform.at(10 * ms, [&] { port.suspend = true; });
    platform.at(300 * ms, [&] { port.quit = true; });
    EXPECT_THROW(live->awaitKey(), RunEnded);
    // A port standing the run still (a menu, a pause) is no suspension of the window's.
    EXPECT_TRUE(platform.suspensions.empty());
    port.quit = false;
    port.suspend = false;
    live->quit();
    EXPECT_THROW(live->awaitKey(), RunEnded);
}

TEST_F(LiveHostTest, AHeldKeyRepeatsAtThePcPaceUntilReleasedOrHeldIntoASuspension) {
    const std::int64_t pressed = live->runNanoseconds();
    live->keyDown(1, pressOf("up"));
    live->waitUntilTicks32(ticks32In(1'000 * ms));
    int due = 0;
    while (Typematic::repeatTime(pressed, due) <= live->runNanoseconds()) ++due;
    ASSERT_GE(due, 5);
    EXPECT_EQ(program->machine.keyboard.waiting(), static_cast<std::size_t>(1 + due));
    live->keyUp(1);
    typed();
    live->waitUntilTicks32(ticks32In(2'000 * ms));
    EXPECT_EQ(typed(), "");

    // Held into a suspension, it does not go on repeating out of it.
    live->keyDown(2, pressOf("down"));
    platform.at(100 * ms, [&] { live->setHidden(true); });
    platform.at(200 * ms, [&] { live->setHidden(false); });
    live->waitUntilTicks32(live->nowTicks32() + ticks32In(2'000 * ms));
    EXPECT_EQ(typed(), "down ");
}

// On the PC any new press ends the repeat of the key held before it: a key the port takes (a
// screenshot), or one the game never sees, ends it too.
TEST_F(LiveHostTest, AnyNewPressEndsTheRepeatOfTheKeyHeld) {
    struct Case {
        const char* what;
        KeyPress press;
        const char* taken;  // by the port
    };
    const Case cases[] = {
        {"a key the port takes", {"f12", std::nullopt}, "f12"},
        {"a key with no text for the game", {"f11", std::nullopt}, ""},
        {"a key the game sees", pressOf("y"), ""},
    };
    int code = 1;
    for (const Case& c : cases) {
        port.takes = c.taken;
        live->keyDown(code, pressOf("up"));
        live->waitUntilTicks32(live->nowTicks32() + ticks32In(1'000 * ms));
        EXPECT_NE(typed().find("up up"), std::string::npos) << c.what << ": the key held did not repeat";
        live->keyDown(code + 1, c.press);
        typed();
        live->waitUntilTicks32(live->nowTicks32() + ticks32In(1'000 * ms));
        EXPECT_EQ(typed().find("up"), std::string::npos) << c.what << ": the key held still repeats";
        live->keyUp(code + 1);
        live->keyUp(code);
        typed();
        code += 2;
    }
}

TEST_F(LiveHostTest, FramesKeepTheirPaceAndATestsHoldKeepsAFrameWhileKeysStillCome) {
    const std::int64_t begun = platform.now;
    live->gameBegins(program->game);
    for (int i = 0; i < 3; ++i) live->frameEnds(program->game);
    EXPECT_NEAR(static_cast<double>(platform.now - begun), 150.0 * ms, 2.0 * ms);
    heard.hold = true;
    platform.at(20 * ms, [&] { live->keyDown(1, pressOf("6")); });
    platform.at(300 * ms, [&] { heard.hold = false; });
    const std::int64_t held = platform.now;
    live->frameEnds(program->game);
    // The hold, then a frame from there.
    EXPECT_NEAR(static_cast<double>(platform.now - held), 350.0 * ms, 12.0 * ms);
    EXPECT_EQ(typed(), "6 ");
    EXPECT_EQ(live->frames(), 4);
    ASSERT_GE(heard.lines.size(), 2u);
    EXPECT_EQ(std::vector(heard.lines.end() - 2, heard.lines.end()), (std::vector<std::string>{"frame 4", "key 6"}));
}

}  // namespace
}  // namespace quorevan::host
