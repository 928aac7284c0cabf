#include "hosts/desktop/Options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorevan::desktop {
namespace {

ParsedOptions parse(std::vector<std::string_view> args) { return parseOptions(args); }

TEST(DesktopOptions, NoneGiveTheDefaults) {
    const auto parsed = parse({});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    const host::Choices& o = std::get<Options>(parsed).choices;
    EXPECT_EQ(o.framesPerSecond, 20);
    EXPECT_EQ(o.scale, 0);
    EXPECT_FALSE(o.fullscreen);
    EXPECT_FALSE(o.mute);
    EXPECT_TRUE(o.pauseOnFocusLoss);
}

TEST(DesktopOptions, FocusLossNeedNotPause) {
    const auto parsed = parse({"--mute", "--no-pause-on-focus-loss"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    EXPECT_FALSE(std::get<Options>(parsed).choices.pauseOnFocusLoss);
    EXPECT_TRUE(std::get<Options>(parsed).choices.mute);
    const auto withValue = parse({"--no-pause-on-focus-loss=1"});
    ASSERT_TRUE(std::holds_alternative<OptionError>(withValue));
    EXPECT_NE(std::get<OptionError>(withValue).message.find("takes no value"), std::string::npos);
    EXPECT_NE(usageText().find("--no-pause-on-focus-loss"), std::string::npos);
}

TEST(DesktopOptions, ValuesAndFlags) {
    struct Case {
        std::vector<std::string_view> args;
        int fps;
        int scale;
        bool fullscreen;
        bool mute;
    };
    const Case cases[] = {
        {{"--fps", "35"}, 35, 0, false, false},
        {{"--fps=1000"}, 1000, 0, false, false},
        {{"--scale", "3", "--mute"}, 20, 3, false, true},
        {{"--fullscreen", "--scale=16", "--fps", "1"}, 1, 16, true, false},
        {{"--mute", "--mute"}, 20, 0, false, true},
    };
    for (const Case& c : cases) {
        const auto parsed = parse(c.args);
        ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << c.args.front();
        const host::Choices& o = std::get<Options>(parsed).choices;
        EXPECT_EQ(o.framesPerSecond, c.fps) << c.args.front();
        EXPECT_EQ(o.scale, c.scale) << c.args.front();
        EXPECT_EQ(o.fullscreen, c.fullscreen) << c.args.front();
        EXPECT_EQ(o.mute, c.mute) << c.args.front();
    }
}

TEST(DesktopOptions, PictureAndSound) {
    struct Case {
        std::vector<std::string_view> args;
        host::Scaling scaling;
        int volume;
        host::Speaker speaker;
    };
    const Case cases[] = {
        {{}, host::Scaling::sharp, 70, host::Speaker::clean},
        {{"--scaling", "pixel"}, host::Scaling::pixel, 70, host::Speaker::clean},
        {{"--scaling=square", "--volume", "0"}, host::Scaling::square, 0, host::Speaker::clean},
        {{"--speaker", "pc", "--volume=100", "--scaling", "sharp"}, host::Scaling::sharp, 100, host::Speaker::pc},
    };
    for (const Case& c : cases) {
        const Options o = std::get<Options>(parse(c.args));
        EXPECT_EQ(o.choices.scaling, c.scaling) << c.args.size();
        EXPECT_EQ(o.choices.volume, c.volume) << c.args.size();
        EXPECT_EQ(o.choices.speaker, c.speaker) << c.args.size();
        for (const std::string_view arg : c.args) {
            if (arg.starts_with("--")) {
                EXPECT_TRUE(o.given.contains(arg.substr(0, arg.find('=')))) << arg;
            }
        }
    }
    EXPECT_FALSE(std::get<Options>(parse({"--fps", "30"})).given.contains("--scale"));
    const std::string usage = usageText();
    for (const char* words : {"--scaling MODE", "--volume N", "--speaker KIND", "320x240", "320x200"}) {
        EXPECT_NE(usage.find(words), std::string::npos) << words;
    }
}

TEST(DesktopOptions, HelpAndVersionWinWherever) {
    EXPECT_EQ(std::get<InfoRequest>(parse({"--help"})), InfoRequest::help);
    EXPECT_EQ(std::get<InfoRequest>(parse({"-h"})), InfoRequest::help);
    EXPECT_EQ(std::get<InfoRequest>(parse({"--mute", "--version"})), InfoRequest::version);
    EXPECT_NE(usageText().find("--fps N"), std::string::npos);
    EXPECT_EQ(versionText(), std::string("quorevan ") + QUOREVAN_VERSION + "\n");
    EXPECT_EQ(std::get<InfoRequest>(parse({"--mute", "--scores"})), InfoRequest::scores);
}

// --help tells the game's keys, screen by screen, and the window's own.
TEST(DesktopOptions, HelpListsTheKeys) {
    const std::string usage = usageText();
    for (const char* words : {"colour question  Y colour, N grey", "instructions     any key",
                              "6 or right faster, 4 or left slower, 8 or up climb, 2 or down sink",
                              "space fire, A pause", "* end the game", "game over        Return play again, X leave",
                              "right (held) x8, left 10 s back, space hold, Return take over",
                              "F11 or Alt+Enter fullscreen", "F12 or Print Screen", "--scores"}) {
        EXPECT_NE(usage.find(words), std::string::npos) << words;
    }
}

TEST(DesktopOptions, MistakesAreOneLineErrors) {
    struct Case {
        std::vector<std::string_view> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--frames", "3"}, "unknown option '--frames'"},
        {{"fast"}, "unknown option 'fast'"},
        {{"--fps"}, "--fps needs a value"},
        {{"--fps", "0"}, "from 1 to 1000, not '0'"},
        {{"--fps", "1001"}, "not '1001'"},
        {{"--fps", "20x"}, "not '20x'"},
        {{"--fps", "-5"}, "not '-5'"},
        {{"--scale", ""}, "not ''"},
        {{"--scale=17"}, "from 1 to 16, not '17'"},
        {{"--mute=yes"}, "--mute takes no value"},
        {{"--help=1"}, "--help takes no value"},
        {{"--scores=all"}, "--scores takes no value"},
        {{"--scaling"}, "--scaling needs a value"},
        {{"--scaling", "smooth"}, "needs sharp, pixel or square, not 'smooth'"},
        {{"--speaker=loud"}, "needs clean or pc, not 'loud'"},
        {{"--volume", "101"}, "from 0 to 100, not '101'"},
        {{"--volume", "-1"}, "not '-1'"},
    };
    for (const Case& c : cases) {
        const auto parsed = parse(c.args);
        ASSERT_TRUE(std::holds_alternative<OptionError>(parsed)) << c.args.front();
        const std::string& message = std::get<OptionError>(parsed).message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace quorevan::desktop
