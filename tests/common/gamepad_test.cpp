/*
 * Checks how gamepad input becomes the key texts the game reads, from key names and settings lines
 * up to a run of two games played by pad. A PadMap answers with a key text, or with nothing, for a
 * screen and a button, and settings lines replace entries of the default map. A Gamepad remembers
 * what is held between calls and returns presses and releases, so the calls within a test depend
 * on their order. The last test joins the parts: the host's hooks feed a PadScreenTracker, the
 * tracker names the screen, and the mapped key goes into the machine's keyboard.
 */
#include "hosts/common/keys/Gamepad.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "flow/Program.hpp"
#include "hosts/common/settings/Choices.hpp"
#include "hosts/script/KeyNames.hpp"
#include "support/FakeHost.hpp"

namespace quorevan::host {
namespace {

// An unknown name gives an empty key text and no error, so a misspelt name in an expectation would
// compare against an empty key.
KeyText key(std::string_view name) { return script::keyNamed(name); }

TEST(KeyNames, EveryNameComesBack) {
    for (const std::string_view name : {"y", "N", "*", "6", "'", "space", "return", "up", "down", "left", "right"}) {
        const KeyText k = script::keyNamed(name);
        ASSERT_FALSE(k.empty()) << name;
        EXPECT_EQ(script::nameOfKey(k), name);
    }
    // Names are matched exactly: "Space" fails where "space" works, a literal blank is no name for
    // the space key, and "enter" is no second name for "return".
    for (const std::string_view name : {"", " ", "Space", "enter", "yy", "\x7f"})
        EXPECT_TRUE(script::keyNamed(name).empty());
    EXPECT_EQ(script::nameOfKey(KeyText::extended('G')), "home");
    EXPECT_EQ(script::nameOfKey(KeyText::character(27)), "escape");
    EXPECT_EQ(script::nameOfKey(KeyText::none()), "");
}

TEST(PadMap, DefaultsPerScreen) {
    const PadMap map = defaultPadMap();
    struct Case {
        PadScreen screen;
        PadButton button;
        // Empty here is the optional without a value: the button types nothing on that screen,
        // which is not the same as typing an empty key text.
        std::optional<KeyText> typed;
    };
    const Case cases[] = {
        {PadScreen::question, PadButton::a, key("y")},      {PadScreen::question, PadButton::b, key("n")},
        {PadScreen::question, PadButton::start, {}},        {PadScreen::question, PadButton::up, {}},
        {PadScreen::play, PadButton::up, key("up")},        {PadScreen::play, PadButton::down, key("down")},
        {PadScreen::play, PadButton::left, key("left")},    {PadScreen::play, PadButton::right, key("right")},
        {PadScreen::play, PadButton::a, key("space")},      {PadScreen::play, PadButton::start, key("a")},
        {PadScreen::play, PadButton::back, key("*")},       {PadScreen::play, PadButton::b, {}},
        {PadScreen::gameOver, PadButton::a, key("return")}, {PadScreen::gameOver, PadButton::start, key("return")},
        {PadScreen::gameOver, PadButton::b, key("x")},      {PadScreen::gameOver, PadButton::back, key("x")},
        {PadScreen::gameOver, PadButton::up, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map.keyFor(c.screen, c.button), c.typed) << padScreenName(c.screen) << "." << padButtonName(c.button);
    }
    // Any button leaves the instruction page.
    for (int b = 0; b < padButtons; ++b) {
        EXPECT_EQ(map.keyFor(PadScreen::instructions, static_cast<PadButton>(b)), key("space")) << b;
    }
}

TEST(PadMap, ButtonNamesAreSdlsAndComeBack) {
    EXPECT_EQ(padButtonName(PadButton::a), "a");
    EXPECT_EQ(padButtonName(PadButton::leftShoulder), "leftshoulder");
    EXPECT_EQ(padButtonName(PadButton::right), "dpright");
    // The cast counts on the buttons being numbered from 0 up to padButtons - 1.
    for (int b = 0; b < padButtons; ++b) {
        const auto button = static_cast<PadButton>(b);
        EXPECT_EQ(padButtonNamed(padButtonName(button)), button);
    }
    EXPECT_EQ(padButtonNamed("A"), std::nullopt);
    // The d-pad's names carry a prefix, as "dpright" above does, so the bare direction is refused.
    // Upper case is refused as well.
    EXPECT_EQ(padButtonNamed("up"), std::nullopt);
}

TEST(PadMap, SettingsRemapAndUnmap) {
    std::vector<std::string> warnings;
    const PadMap map = padMapFromSettings(parseSettings("# mine\n"
                                                        "pad.play.x = space\n"
                                                        "pad.play.a = 6\n"
                                                        "pad.play.a = 8\n"
                                                        "pad.gameover.start = none\n"
                                                        "pad.question.y = Y\n"
                                                        "volume = 30\n"),
                                          warnings);
    // Neither the comment line, nor the second value for pad.play.a, nor volume, which is no pad
    // setting, draws a warning.
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(map.keyFor(PadScreen::play, PadButton::x), key("space"));
    EXPECT_EQ(map.keyFor(PadScreen::play, PadButton::a), key("8"));  // the last line wins
    // The word none takes the default key away, so the lookup finds nothing rather than falling
    // back to return.
    EXPECT_EQ(map.keyFor(PadScreen::gameOver, PadButton::start), std::nullopt);
    EXPECT_EQ(map.keyFor(PadScreen::question, PadButton::y), key("Y"));
    // What the file does not name keeps its default.
    EXPECT_EQ(map.keyFor(PadScreen::play, PadButton::back), key("*"));
    EXPECT_EQ(map.keyFor(PadScreen::gameOver, PadButton::a), key("return"));
}

TEST(PadMap, BadLinesWarnOnceEachAndKeepTheDefault) {
    struct Case {
        const char* line;
        const char* warning;
    };
    // The first three have no valid pair of screen and button: an unknown button, an unknown
    // screen, and no button at all. The last two name a real button but give it no usable key.
    const Case cases[] = {
        {"pad.play.z = space", "names no gamepad button"},
        {"pad.menu.a = space", "names no gamepad button"},
        {"pad.play = space", "names no gamepad button"},
        {"pad.play.a = fire", "needs a key"},
        {"pad.play.a = ", "needs a key"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        const PadMap map = padMapFromSettings(parseSettings(std::string(c.line) + "\n"), warnings);
        ASSERT_EQ(warnings.size(), 1u) << c.line;
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        EXPECT_EQ(warnings[0].find('\n'), std::string::npos) << "one line";
        // The whole map is compared, so a bad line may not disturb another button's entry either.
        EXPECT_EQ(map.keys, defaultPadMap().keys) << c.line;
    }
}

// However many lines there are, each is looked at once (a quadratic reading of 100,000 took
// long seconds before the window opened).
TEST(PadMap, ManyLinesEachKeyOnceTheLastValueWins) {
    std::string text;
    // Half of the 100,000 lines name a different unknown screen each, the other half set the same
    // valid button again and again. The last i is 49,999, which is odd, so the final value is 8.
    for (int i = 0; i < 50'000; ++i) {
        text += "pad.screen" + std::to_string(i) + ".a = space\n";
        text += std::string("pad.play.a = ") + (i % 2 == 0 ? "6" : "8") + "\n";
    }
    std::vector<std::string> warnings;
    const PadMap map = padMapFromSettings(parseSettings(text), warnings);
    // One warning for each unknown screen and none for the repeats; the first and last show that
    // they keep the order of the file.
    ASSERT_EQ(warnings.size(), 50'000u);
    EXPECT_NE(warnings.front().find("pad.screen0.a"), std::string::npos) << warnings.front();
    EXPECT_NE(warnings.back().find("pad.screen49999.a"), std::string::npos) << warnings.back();
    EXPECT_EQ(map.keyFor(PadScreen::play, PadButton::a), key("8"));
}

TEST(Gamepad, ButtonsTypeTheScreensKeyOncePerPress) {
    const PadMap map = defaultPadMap();
    Gamepad pad;
    using K = std::vector<PadKey>;
    const auto a = static_cast<std::int64_t>(PadButton::a);
    EXPECT_EQ(pad.button(PadButton::a, true, PadScreen::question, map), (K{{true, a, key("y")}}));
    // A second down without an up (a repeated event) presses nothing.
    EXPECT_EQ(pad.button(PadButton::a, true, PadScreen::question, map), K{});
    // The release comes on another screen than the press. It still carries the button's own
    // number, and it has no text, since releasing types nothing.
    EXPECT_EQ(pad.button(PadButton::a, false, PadScreen::play, map), (K{{false, a, std::nullopt}}));
    EXPECT_EQ(pad.button(PadButton::a, false, PadScreen::play, map), K{});
    EXPECT_EQ(pad.button(PadButton::a, true, PadScreen::play, map), (K{{true, a, key("space")}}));
    // A button that types nothing on this screen is still held (it ends another key's repeat).
    const auto x = static_cast<std::int64_t>(PadButton::x);
    EXPECT_EQ(pad.button(PadButton::x, true, PadScreen::play, map), (K{{true, x, std::nullopt}}));
}

TEST(Gamepad, StickIsTheDpadWithAMargin) {
    const PadMap map = defaultPadMap();
    // A stick direction is numbered 100 above the d-pad button it stands for, so the two can be
    // told apart while both are held.
    const std::int64_t up = 100 + static_cast<std::int64_t>(PadButton::up);
    const std::int64_t right = 100 + static_cast<std::int64_t>(PadButton::right);
    const std::int64_t left = 100 + static_cast<std::int64_t>(PadButton::left);
    using K = std::vector<PadKey>;
    struct Step {
        int x;
        int y;
        K keys;
    };
    // The steps run in order on one Gamepad, and what a position returns depends on the direction
    // held before it. When the direction changes, one call returns both events, the release ahead
    // of the press. In the last of the rolls, up at (20000, -25000) gives way to right at (30000,
    // -20000) because x is now further out.
    const Step steps[] = {
        {0, 0, {}},
        {Gamepad::stickOnTravel, 0, {}},  // not past the threshold
        {Gamepad::stickOnTravel + 1, 0, {{true, right, key("right")}}},
        {Gamepad::stickOffTravel + 1, 0, {}},  // inside the first, outside the second: still held
        {Gamepad::stickOffTravel + 1, 9000, {}},
        {Gamepad::stickOffTravel, 0, {{false, right, std::nullopt}}},
        {Gamepad::stickOnTravel - 1, 0, {}},                                        // back up, not yet past the first
        {0, -32768, {{true, up, key("up")}}},                                       // up is negative
        {20000, -25000, {}},                                                        // up still furthest
        {30000, -20000, {{false, up, std::nullopt}, {true, right, key("right")}}},  // rolled over
        {-32768, 0, {{false, right, std::nullopt}, {true, left, key("left")}}},     // straight across
        {0, 0, {{false, left, std::nullopt}}},
    };
    Gamepad pad;
    for (const Step& s : steps) {
        EXPECT_EQ(pad.stick(s.x, s.y, PadScreen::play, map), s.keys) << s.x << "," << s.y;
    }
}

// Plays whole runs as the desktop does: the tracker fed from the hooks, the pad's keys typed
// into the keyboard when the game waits for one, each press from a plan per screen.
class PadPlayer : public testing::FakeHost {
public:
    explicit PadPlayer(std::vector<PadButton> plan) : plan_(std::move(plan)) {}

    // Program takes the host in its constructor and owns the machine, so the pointer can be set
    // only afterwards. It must be set before the run starts, because the hooks below use it
    // unchecked.
    void attach(Machine& machine) { machine_ = &machine; }
    void moment(Moment m) override {
        if (m == Moment::pictureDrawn) tracker_.startUp();
    }
    // The screen noted is the one from the latest wait before this call, not the tracker's answer
    // now, so it shows how the pad was read during the launch.
    void gameBegins(const GameState&) override {
        tracker_.gameBegins();
        launchScreens.push_back(lastWaitScreen_);
        modes.push_back(machine_->screen.mode());
    }
    void gameEnds(const GameState&) override {
        tracker_.gameEnds();
        endFrames.push_back(frames);
    }
    void waitUntilTicks32(std::int64_t t) override {
        FakeHost::waitUntilTicks32(t);
        lastWaitScreen_ = tracker_.screenNow(machine_->screen);
    }
    // The count is not set back between games. The first game gets its presses at 30 and 60, and
    // the second at 90, which is 30 key steps into it.
    void beforeKeyStep(const GameState&) override {
        // A game runs 30 frames, then the next press of the plan.
        if (++framesInGame_ % 30 == 0) press();
    }
    // The screen is recorded before the press, so it is on the list even if the plan has run out
    // and the press throws.
    void awaitKey() override {
        readScreens.push_back(tracker_.screenNow(machine_->screen));
        press();
    }

    std::vector<PadScreen> readScreens;
    std::vector<PadScreen> launchScreens;
    std::vector<DisplayMode> modes;
    std::vector<int> endFrames;

private:
    void press() {
        // A run that asks for more presses than planned stops here; the test catches this and
        // fails.
        if (next_ == plan_.size()) throw RunEnded{};
        const PadButton button = plan_[next_++];
        const PadScreen screen = tracker_.screenNow(machine_->screen);
        for (const PadKey& k : pad_.button(button, true, screen, map_)) {
            if (k.text) machine_->keyboard.type(*k.text);
        }
        // Without the release, the next press of the same button would count as a repeat and type
        // nothing: A answers the question and is pressed again at frame 30. The returned event is
        // dropped, as a release has no text.
        pad_.button(button, false, screen, map_);
    }

    std::vector<PadButton> plan_;
    std::size_t next_ = 0;
    Machine* machine_ = nullptr;
    PadScreenTracker tracker_;
    Gamepad pad_;
    PadMap map_ = defaultPadMap();
    PadScreen lastWaitScreen_ = PadScreen::question;
    int framesInGame_ = 0;
};

TEST(PadScreenTracker, FollowsAWholeRunOfTwoGames) {
    using B = PadButton;
    // Colour, start, a shot at frame 30, end the game at frame 60, play again; grey, start with
    // another button, end at frame 90, leave.
    PadPlayer host({B::a, B::x, B::a, B::back, B::start, B::b, B::leftShoulder, B::back, B::b});
    Program program(host);
    host.attach(program.machine);
    try {
        runProgram(program);
    } catch (const RunEnded&) {
        FAIL() << "the run waited for more keys than the plan holds";
    }
    using S = PadScreen;
    // Three waits for a key in each game make six entries. The presses during play come through
    // beforeKeyStep and leave no entry here; those three and the six waits use up the plan of
    // nine.
    EXPECT_EQ(host.readScreens,
              (std::vector<S>{S::question, S::instructions, S::gameOver, S::question, S::instructions, S::gameOver}));
    // The launch after the instruction page already reads the pad as play does.
    EXPECT_EQ(host.launchScreens, (std::vector<S>{S::play, S::play}));
    // A gave colour, B grey; Back ended each game at its key step; B at the game over left.
    EXPECT_EQ(host.modes, (std::vector<DisplayMode>{DisplayMode::colour, DisplayMode::grey}));
    EXPECT_EQ(host.endFrames, (std::vector<int>{60, 90}));
    EXPECT_EQ(program.machine.screen.mode(), DisplayMode::text80) << "the farewell's switch to 80 columns";
}

}  // namespace
}  // namespace quorevan::host
