// The port's menu under the live host, as a player meets it: a whole session on a platform whose
// clock moves only as the host sleeps, keys typed at set frames, the menu opened and closed at
// set times, and the recording the session leaves.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "flow/Program.hpp"
#include "hosts/common/keys/PcKeys.hpp"
#include "hosts/common/menu/MenuLayer.hpp"
#include "hosts/common/session/Recorder.hpp"
#include "hosts/common/session/Session.hpp"
#include "hosts/common/sound/SoundClock.hpp"
#include "hosts/script/KeyNames.hpp"
#include "support/LiveFakes.hpp"

namespace quorevan::host {
namespace {

using testing::FakePlatform;
using testing::FakeSound;
using testing::ms;

// One player's session: keys typed at the ends of set frames (and one at each wait for a key
// while any is left), the run ended at a set frame by closing the window or by Ctrl+Q.
struct Session {
    // What the live host tells, in order: frames, tones, suspensions with the clock's sample.
    struct Log final : LiveObserver {
        Session* run = nullptr;
        std::vector<std::string> lines;
        std::int64_t suspendedAt = -1, resumedAt = -1, framesAtSuspend = -1, framesAtResume = -1;
        void tone(int hz, std::int64_t, int, std::int64_t) override { lines.push_back("tone " + std::to_string(hz)); }
        void frameShown(std::int64_t frame, int, std::int64_t) override {
            lines.push_back("frame");
            run->frameEnded(frame);
        }
        void awaitingKey(std::int64_t) override { run->awaiting(); }
        void event(Event e, std::int64_t sample) override {
            if (e == Event::suspend) {
                lines.push_back("suspend");
                suspendedAt = sample;
                framesAtSuspend = run->live.frames();
            }
            if (e == Event::resume) {
                lines.push_back("resume");
                resumedAt = sample;
                framesAtResume = run->live.frames();
            }
        }
    };

    FakePlatform platform;
    FakeSound sound{platform.now};
    LiveHost live{platform, &sound, 20, true};
    SessionHost session{live, 20};
    StringSink recording;
    Recorder recorder{recording, "# a test\n"};
    std::vector<std::pair<std::string, Choices>> choices;
    std::unique_ptr<MenuLayer> menu;
    Log log;
    std::vector<std::string> waitKeys = {"y", "space"};
    std::multimap<std::int64_t, std::function<void()>> atFrame;
    std::int64_t code = 100;

    explicit Session(KeyBindings bindings = {}) {
        platform.changesOnly = true;
        MenuLayer::Hooks hooks;
        hooks.choice = [this](std::string_view c, const Choices& now) { choices.emplace_back(c, now); };
        Choices start;
        start.keys = std::move(bindings);
        menu = std::make_unique<MenuLayer>(live, start, std::move(hooks));
        menu->watchingWhen([this] { return session.watching(); });
        log.run = this;
        live.observe(&log);
        live.addPort(*menu);
        session.record(&recorder);
    }

    // A key as a desktop gives it: a printable key's text in an event of its own.
    void type(const std::string& name, bool ctrl = false) {
        const KeyText key = script::keyNamed(name);
        const bool printable = key.length == 1 && key.last() > ' ' && key.last() < 127;
        const std::int64_t c = ++code;
        if (printable || name == "space") {
            live.keyDown(c, {name, std::nullopt, ctrl});
            if (!ctrl) {
                const std::vector<KeyText> text{key};
                live.textTyped(text);
            }
        } else {
            live.keyDown(c, {name, key, ctrl});
        }
        live.keyUp(c);
    }
    // Alt held: the key, and its text as a desktop may still send it.
    void typeAlt(const std::string& name) {
        const std::int64_t c = ++code;
        live.keyDown(c, {name, std::nullopt, false, true});
        const std::vector<KeyText> text{script::keyNamed(name)};
        live.textTyped(text);
        live.keyUp(c);
    }
    void frameEnded(std::int64_t frame) {
        const auto [first, last] = atFrame.equal_range(frame);
        std::vector<std::function<void()>> due;
        for (auto it = first; it != last; ++it) due.push_back(it->second);
        for (const auto& f : due) f();
    }
    void awaiting() {
        if (waitKeys.empty()) return;
        const std::string key = waitKeys.front();
        waitKeys.erase(waitKeys.begin());
        platform.at(ms, [this, key] { type(key); });
    }
    // Keys, each a frame apart from `frame` on.
    void keysFrom(std::int64_t frame, std::vector<std::string> keys) {
        for (const std::string& k : keys) atFrame.emplace(frame++, [this, k] { type(k); });
    }
    // The menu opened at the end of `frame`, moved by `menuKeys` each 300 ms apart (the clock of
    // the platform: the run stands still), then closed with Esc.
    void menuAt(std::int64_t frame, std::vector<std::string> menuKeys) {
        atFrame.emplace(frame, [this, menuKeys] {
            type("escape");
            std::int64_t after = 0;
            for (const std::string& k : menuKeys) platform.at(after += 300 * ms, [this, k] { type(k); });
            platform.at(after + 300 * ms, [this] { type("escape"); });
        });
    }
    void closeAt(std::int64_t frame) {
        atFrame.emplace(frame, [this] { live.quit(); });
    }
    void ctrlQAt(std::int64_t frame) {
        atFrame.emplace(frame, [this] { type("q", true); });
    }

    // A session that never ends (a quit not taken: the game waits for a key no one types)
    // is ended after this much of the platform's time, and says so, instead of spinning.
    static constexpr std::int64_t longestSession = 30LL * 60 * 1'000 * ms;
    bool overran = false;

    void play() {
        platform.at(longestSession, [this] {
            overran = true;
            live.quit();
        });
        std::unique_ptr<Program> program;
        playSession(session, program, [&](Program& p, std::uint64_t) { live.attach(p.machine); });
        recorder.finish();
    }
    // The lines of the recording below its heading.
    std::string keys() const { return recording.text.substr(recording.text.find('\n') + 1); }
};

TEST(MenuLayer, TheMenuStandsTheRunStillAndItResumesAtTheSameFrameAndSample) {
    Session plain;
    plain.keysFrom(5, {"6", "6", "space", "6"});
    plain.closeAt(60);
    plain.play();

    Session menu;
    menu.keysFrom(5, {"6", "6", "space", "6"});
    // Keys typed into the menu, the game's among them, never reach the game; Down, Right: the
    // volume up a step.
    menu.menuAt(20, {"y", "6", "down", "right", "space", "n"});
    menu.closeAt(60);
    const std::int64_t before = menu.platform.now;
    menu.play();

    EXPECT_EQ(menu.keys(), plain.keys()) << "a menu round trip leaves the recording as it was";
    EXPECT_EQ(menu.sound.suspends, 1);
    // The clock stood: it reads the same sample as the run stood still and as it went on, and no
    // frame ended nor tone started in between.
    ASSERT_GE(menu.log.suspendedAt, 0);
    EXPECT_EQ(menu.log.resumedAt, menu.log.suspendedAt);
    EXPECT_EQ(menu.log.framesAtSuspend, 20);
    EXPECT_EQ(menu.log.framesAtResume, 20);
    const auto& l = menu.log.lines;
    const auto s = std::find(l.begin(), l.end(), "suspend");
    const auto r = std::find(l.begin(), l.end(), "resume");
    ASSERT_LT(s, r);
    EXPECT_EQ(r - s, 1) << "nothing of the game ran while the menu was up";
    // Everything after it is the plain run's, to the last frame and tone.
    std::vector<std::string> without(l.begin(), s);
    without.insert(without.end(), r + 1, l.end());
    EXPECT_EQ(without, plain.log.lines);
    EXPECT_EQ(menu.live.frames(), plain.live.frames());
    // The menu stood for seven keys 300 ms apart of the platform's time, none of the run's.
    EXPECT_GE(menu.platform.now - before - (plain.platform.now - 1'000 * ms), 2'000 * ms);
    // The volume step reached the host at once, as it was made.
    ASSERT_EQ(menu.choices.size(), 1u);
    EXPECT_EQ(menu.choices[0].first, "volume");
    EXPECT_EQ(menu.choices[0].second.volume, Choices{}.volume + PortMenu::volumeStep);
}

TEST(MenuLayer, TheMenuIsDrawnOverTheDimmedPictureInTheOverlaysColours) {
    Session menu;
    menu.menuAt(10, {});
    menu.closeAt(15);
    menu.play();
    int overlaid = 0;
    for (const ShownPicture& p : menu.platform.shown) {
        if (std::none_of(p.pixels.begin(), p.pixels.end(), [](std::uint8_t c) { return c >= overlayInk; })) continue;
        ++overlaid;
        // Nothing of the game's own numbers shows: the picture is dimmed under the menu.
        EXPECT_TRUE(std::none_of(p.pixels.begin(), p.pixels.end(), [](std::uint8_t c) { return c < overlayDimmed; }));
        for (int i = 0; i < overlayColourCount; ++i)
            EXPECT_EQ(p.colours[static_cast<std::size_t>(i)],
                      overlayColours(DisplayMode::colour, 0, 1)[static_cast<std::size_t>(i)])
                << i;
    }
    EXPECT_GE(overlaid, 1);
    EXPECT_TRUE(std::none_of(menu.platform.shown.back().pixels.begin(), menu.platform.shown.back().pixels.end(),
                             [](std::uint8_t c) { return c >= overlayDimmed; }));
}

TEST(MenuLayer, CtrlQEndsTheRunAsClosingTheWindowDoesWithItsEndLine) {
    struct Case {
        const char* what;
        std::function<void(Session&)> quit;
    };
    const Case cases[] = {
        {"ctrl+q in play", [](Session& r) { r.ctrlQAt(30); }},
        {"quit from the menu",
         [](Session& r) {
             r.atFrame.emplace(30, [&r] {
                 r.type("escape");
                 r.platform.at(200 * ms, [&r] { r.type("up"); });  // the last item: quit
                 r.platform.at(400 * ms, [&r] { r.type("return"); });
             });
         }},
    };
    Session closed;
    closed.keysFrom(5, {"6", "space"});
    closed.closeAt(30);
    closed.play();
    ASSERT_NE(closed.keys().find("end 30\n"), std::string::npos) << closed.keys();
    for (const Case& c : cases) {
        Session quit;
        quit.keysFrom(5, {"6", "space"});
        c.quit(quit);
        quit.play();
        ASSERT_FALSE(quit.overran) << c.what << ": the quit was not taken";
        EXPECT_EQ(quit.keys(), closed.keys()) << c.what;
        EXPECT_EQ(quit.live.frames(), 30) << c.what;
    }
}

TEST(MenuLayer, ABindingChangesTheKeyTheGameReadsAndTheRecordingHoldsTheBoundKey) {
    KeyBindings bindings;
    bindings.bind(PadScreen::play, KeyText::character('w'), KeyText::character('6'));
    bindings.bind(PadScreen::play, pcKeyText(PcKey::down), KeyText::character(' '));
    bindings.bind(PadScreen::play, KeyText::character('z'), std::nullopt);
    Session bound(bindings);
    bound.keysFrom(5, {"w", "w", "down", "z", "w"});
    bound.closeAt(40);
    bound.play();

    Session direct;
    direct.keysFrom(5, {"6", "6", "space"});
    direct.atFrame.emplace(9, [&] { direct.type("6"); });
    direct.closeAt(40);
    direct.play();
    EXPECT_EQ(bound.keys(), direct.keys());
    EXPECT_EQ(bound.keys().find(" w"), std::string::npos) << bound.keys();
    // Off the screen bound (the colour question), the key is the game's own.
    EXPECT_NE(bound.keys().find("keys y"), std::string::npos) << bound.keys();

    // With Alt held the key is not the player's binding: it reaches the game as it is.
    Session alt(bindings);
    alt.atFrame.emplace(5, [&] { alt.typeAlt("w"); });
    alt.closeAt(20);
    alt.play();
    Session plain;
    plain.keysFrom(5, {"w"});
    plain.closeAt(20);
    plain.play();
    EXPECT_EQ(alt.keys(), plain.keys());
    EXPECT_NE(alt.keys().find(" w\n"), std::string::npos) << alt.keys();
}

}  // namespace
}  // namespace quorevan::host
