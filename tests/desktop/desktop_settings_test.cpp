#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "hosts/desktop/DesktopSettings.hpp"
#include "hosts/desktop/Options.hpp"

namespace quorevan::desktop {
namespace {

using host::Scaling;
using host::Speaker;

Options parsed(std::vector<std::string_view> args) { return std::get<Options>(parseOptions(args)); }

// The command line wins over the file for its run.
TEST(DesktopSettings, TheCommandLineWins) {
    const host::Settings settings =
        host::parseSettings("window = 700x500\nscaling = square\nvolume = 35\nspeaker = pc\nmute = yes\n");
    Options options = parsed({"--scale", "2", "--scaling=pixel", "--volume", "90", "--speaker", "clean"});
    const host::ChoicesRead read = host::readChoices(settings, options.given, options.choices);
    EXPECT_FALSE(read.notUnderstood);
    const host::Choices& c = options.choices;
    EXPECT_FALSE(c.window);
    EXPECT_EQ(c.scale, 2);
    EXPECT_EQ(c.scaling, Scaling::pixel);
    EXPECT_EQ(c.volume, 90);
    EXPECT_EQ(c.speaker, Speaker::clean);
    EXPECT_TRUE(c.mute);  // the file's, where the command line said nothing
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
    // The file less the program's own descriptions of the choices.
    std::string ownLines() const {
        std::string own;
        for (const host::Settings::Line& line : host::parseSettings(contents()).lines) {
            if (line.key.empty() &&
                (line.text.starts_with("# quorevan settings") || line.text.find(" (default") != std::string::npos)) {
                continue;
            }
            own += line.text + "\n";
        }
        return own;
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
    EXPECT_EQ(ownLines(), "# mine\npad.play.x = space\nvolume = 40\nfullscreen = yes\n");
    // Written with every choice described, each of the player's below its own description.
    EXPECT_NE(contents().find("\n# fullscreen (default no): start in fullscreen, yes or no; Alt+Enter or F11 "
                              "toggles it and keeps it here\nfullscreen = yes\n"),
              std::string::npos)
        << contents();
    EXPECT_NE(contents().find("\n# speaker (default clean): "), std::string::npos) << contents();
    // A drag: many sizes, none written until the last has stood for half a second.
    for (int i = 0; i < 20; ++i) {
        keeper.windowResized({600 + i, 500}, false, (100 + 10 * i) * ms);
        keeper.writeIfDue((100 + 10 * i) * ms);
    }
    keeper.writeIfDue(600 * ms);
    EXPECT_EQ(ownLines().find("window"), std::string::npos);
    keeper.writeIfDue(790 * ms);
    EXPECT_EQ(ownLines(), "# mine\npad.play.x = space\nvolume = 40\nfullscreen = yes\nwindow = 619x500\n");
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
    EXPECT_EQ(ownLines(), "window = 640x480\n");
}

TEST_F(SettingsKeeping, WhatIsPendingIsWrittenAtTheEnd) {
    SettingsKeeper keeper(path_, host::readSettingsFile(path_));
    keeper.windowResized({800, 600}, false, 0);
    EXPECT_FALSE(std::filesystem::exists(path_));
    keeper.writePending();
    EXPECT_EQ(ownLines(), "window = 800x600\n");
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

// Two windows, each with the file as it stood when it started, and the player editing it by
// hand meanwhile: every change is made to the file as it is now, so none is lost.
TEST_F(SettingsKeeping, TwoWindowsAndTheHandsOfThePlayerAllKeepTheirChanges) {
    seed("volume = 40\n");
    SettingsKeeper a(path_, host::readSettingsFile(path_));
    SettingsKeeper b(path_, host::readSettingsFile(path_));
    a.choiceChanged("volume", "70");
    b.choiceChanged("scaling", "pixel");
    std::ofstream(path_, std::ios::app) << "# by hand\nmute = yes\n";
    a.fullscreenChanged(true);
    EXPECT_EQ(ownLines(), "volume = 70\nscaling = pixel\nfullscreen = yes\n# by hand\nmute = yes\n");
    EXPECT_FALSE(a.takeError());
    EXPECT_FALSE(b.takeError());
    EXPECT_EQ(a.settings().get("scaling"), "pixel");
}

// A file that one more line would take past what is read back is left as it is, once said.
TEST_F(SettingsKeeping, AFileThatWouldOutgrowTheReadLimitIsNotWritten) {
    const std::string big = "volume = 40\n# " + std::string(65'372 - 15, 'x') + "\n";
    seed(big);
    SettingsKeeper keeper(path_, host::readSettingsFile(path_));
    keeper.fullscreenChanged(true);
    EXPECT_EQ(contents(), big);
    const auto error = keeper.takeError();
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("longer than 64 KiB"), std::string::npos) << *error;
    EXPECT_FALSE(host::readSettingsFile(path_).warning);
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
