#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "hosts/desktop/DesktopSettings.hpp"

namespace quorevan::desktop {
namespace {

using host::Scaling;
using host::Size;
using host::Speaker;

Options parsed(std::vector<std::string_view> args) { return std::get<Options>(parseOptions(args)); }

TEST(DesktopSettings, EveryKeyReachesItsOption) {
    const host::Settings settings = host::parseSettings(
        "window = 700x500\nfullscreen = yes\nscaling = square\nvolume = 35\nspeaker = pc\nmute = yes\n"
        "pause-on-focus-loss = no\n");
    Options options;
    EXPECT_FALSE(applySettings(settings, options));
    EXPECT_EQ(options.window, (Size{700, 500}));
    EXPECT_TRUE(options.fullscreen);
    EXPECT_EQ(options.scaling, Scaling::square);
    EXPECT_EQ(options.volume, 35);
    EXPECT_EQ(options.speaker, Speaker::pc);
    EXPECT_TRUE(options.mute);
    EXPECT_FALSE(options.pauseOnFocusLoss);
    EXPECT_EQ(options.scale, 0);
}

TEST(DesktopSettings, TheCommandLineWins) {
    const host::Settings settings =
        host::parseSettings("window = 700x500\nscaling = square\nvolume = 35\nspeaker = pc\n");
    Options options = parsed({"--scale", "2", "--scaling=pixel", "--volume", "90", "--speaker", "clean"});
    EXPECT_FALSE(applySettings(settings, options));
    EXPECT_FALSE(options.window);
    EXPECT_EQ(options.scale, 2);
    EXPECT_EQ(options.scaling, Scaling::pixel);
    EXPECT_EQ(options.volume, 90);
    EXPECT_EQ(options.speaker, Speaker::clean);
}

TEST(DesktopSettings, AWindowGivenAsAScaleFollowsTheScaling) {
    const std::tuple<const char*, Scaling, std::optional<Size>> cases[] = {
        {"3", Scaling::sharp, Size{960, 720}},         {"3", Scaling::square, Size{960, 600}},
        {"1024x768", Scaling::pixel, Size{1024, 768}}, {"0", Scaling::sharp, std::nullopt},
        {"17", Scaling::sharp, std::nullopt},          {"x768", Scaling::sharp, std::nullopt},
        {"800x", Scaling::sharp, std::nullopt},        {"-800x600", Scaling::sharp, std::nullopt},
        {"800x600x2", Scaling::sharp, std::nullopt},   {"99999x600", Scaling::sharp, std::nullopt},
    };
    for (const auto& [text, scaling, size] : cases) EXPECT_EQ(parseWindowSetting(text, scaling), size) << text;
    EXPECT_EQ(windowSetting({1024, 768}), "1024x768");
}

TEST(DesktopSettings, BadValuesGiveOneLineAndTheDefaults) {
    const host::Settings settings = host::parseSettings(
        "window = huge\nfullscreen = maybe\nscaling = smooth\nvolume = 101\nspeaker = loud\nmute = 1\n"
        "pause-on-focus-loss = sometimes\npad.play.x = space\n# kept\n");
    Options options;
    const auto line = applySettings(settings, options);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->find('\n'), std::string::npos);
    for (const char* key : {"window = huge", "fullscreen = maybe", "scaling = smooth", "volume = 101", "speaker = loud",
                            "mute = 1", "pause-on-focus-loss = sometimes"}) {
        EXPECT_NE(line->find(key), std::string::npos) << key;
    }
    EXPECT_EQ(line->find("pad.play.x"), std::string::npos);  // another part's key: not ours to judge
    const Options defaults;
    EXPECT_FALSE(options.window);
    EXPECT_EQ(options.fullscreen, defaults.fullscreen);
    EXPECT_EQ(options.scaling, defaults.scaling);
    EXPECT_EQ(options.volume, defaults.volume);
    EXPECT_EQ(options.speaker, defaults.speaker);
    EXPECT_EQ(options.mute, defaults.mute);
    EXPECT_EQ(options.pauseOnFocusLoss, defaults.pauseOnFocusLoss);
}

class SettingsKeeping : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorevan-keeper-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        path_ = folder_ / "quorevan" / "settings";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string contents() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void seed(const std::string& text) const {
        std::filesystem::create_directories(path_.parent_path());
        std::ofstream(path_, std::ios::binary) << text;
    }
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

constexpr std::int64_t ms = 1'000'000;

TEST_F(SettingsKeeping, FullscreenAtOnceAndAResizeOnceItRests) {
    seed("# mine\npad.play.x = space\nvolume = 40\n");
    SettingsKeeper keeper(path_, host::readSettingsFile(path_));
    keeper.fullscreenChanged(true);
    EXPECT_EQ(contents(), "# mine\npad.play.x = space\nvolume = 40\nfullscreen = yes\n");
    // A drag: many sizes, none written until the last has stood for half a second.
    for (int i = 0; i < 20; ++i) {
        keeper.windowResized({600 + i, 500}, false, (100 + 10 * i) * ms);
        keeper.writeIfDue((100 + 10 * i) * ms);
    }
    keeper.writeIfDue(600 * ms);
    EXPECT_EQ(contents().find("window"), std::string::npos);
    keeper.writeIfDue(790 * ms);
    EXPECT_EQ(contents(), "# mine\npad.play.x = space\nvolume = 40\nfullscreen = yes\nwindow = 619x500\n");
    // The desktop's size while fullscreen is not the player's window.
    keeper.fullscreenChanged(false);
    keeper.windowResized({1920, 1080}, true, 900 * ms);
    keeper.writePending();
    EXPECT_NE(contents().find("window = 619x500\n"), std::string::npos);
    EXPECT_NE(contents().find("fullscreen = no\n"), std::string::npos);
    EXPECT_FALSE(keeper.takeError());
}

TEST_F(SettingsKeeping, TheSizeTheWindowOpenedAtIsNoChange) {
    // Opened at --scale 2: the window manager confirming that size writes nothing.
    SettingsKeeper keeper(path_, host::readSettingsFile(path_));
    keeper.windowOpened({640, 480});
    keeper.windowResized({640, 480}, false, 0);
    keeper.writePending();
    EXPECT_FALSE(std::filesystem::exists(path_));
    // Away and back again is the player's doing.
    keeper.windowResized({700, 480}, false, 10 * ms);
    keeper.windowResized({640, 480}, false, 20 * ms);
    keeper.writePending();
    EXPECT_EQ(contents(), "window = 640x480\n");
}

TEST_F(SettingsKeeping, WhatIsPendingIsWrittenAtTheEnd) {
    SettingsKeeper keeper(path_, host::readSettingsFile(path_));
    keeper.windowResized({800, 600}, false, 0);
    EXPECT_FALSE(std::filesystem::exists(path_));
    keeper.writePending();
    EXPECT_EQ(contents(), "window = 800x600\n");
}

TEST_F(SettingsKeeping, AnUnreadableFileIsNeverWritten) {
    const std::string damaged = std::string("volume = 3\n\0garbage", 19);
    seed(damaged);
    host::SettingsFile file = host::readSettingsFile(path_);
    EXPECT_TRUE(file.warning);
    SettingsKeeper keeper(path_, std::move(file));
    keeper.fullscreenChanged(true);
    keeper.windowResized({800, 600}, false, 0);
    keeper.writePending();
    EXPECT_EQ(contents(), damaged);
}

TEST_F(SettingsKeeping, AFailedWriteIsToldOnceAndNothingElseIsTouched) {
    // Where the folder should be, a file: the settings cannot be written.
    std::ofstream(folder_ / "quorevan") << "in the way";
    SettingsKeeper keeper(path_, host::readSettingsFile(path_));
    keeper.fullscreenChanged(true);
    const auto error = keeper.takeError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->find('\n'), std::string::npos);
    keeper.fullscreenChanged(false);
    EXPECT_FALSE(keeper.takeError());
    std::ifstream in(folder_ / "quorevan");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "in the way");
}

TEST(SettingsKeeperWithoutAPath, WritesNothing) {
    SettingsKeeper keeper(std::nullopt, {});
    keeper.fullscreenChanged(true);
    keeper.writePending();
    EXPECT_FALSE(keeper.takeError());
    EXPECT_EQ(keeper.settings().get("fullscreen"), "yes");
}

}  // namespace
}  // namespace quorevan::desktop
