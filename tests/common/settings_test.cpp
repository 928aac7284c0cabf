#include "hosts/common/settings/Settings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace quorevan::host {
namespace {

TEST(Settings, ReadsKeyValueLines) {
    struct Case {
        const char* text;
        std::map<std::string, std::string> values;
        std::vector<int> badLines;
    };
    const Case cases[] = {
        {"", {}, {}},
        {"volume = 40\n", {{"volume", "40"}}, {}},
        {"volume=40", {{"volume", "40"}}, {}},                      // no spaces, no last newline
        {"  scaling\t=  sharp  \r\n", {{"scaling", "sharp"}}, {}},  // blanks and a CR around
        {"# a comment\n\nmute = no\n", {{"mute", "no"}}, {}},
        {"volume = 40\nvolume = 70\n", {{"volume", "70"}}, {}},  // the last one wins
        {"window = \n", {{"window", ""}}, {}},                   // an empty value is a value
        {"just words\nvolume = 1\n= 3\nbad key = 2\n", {{"volume", "1"}}, {1, 3, 4}},
        {"pad.a = space\n", {{"pad.a", "space"}}, {}},
    };
    for (const Case& c : cases) {
        const Settings s = parseSettings(c.text);
        for (const auto& [key, value] : c.values) EXPECT_EQ(s.get(key), value) << c.text;
        EXPECT_EQ(s.badLines, c.badLines) << c.text;
        EXPECT_FALSE(s.get("missing")) << c.text;
    }
}

TEST(Settings, WritingBackKeepsEveryLineAndChangesOnlyTheKeySet) {
    const std::string text = "# mine\nvolume = 40\nfuture-key = kept\nnot a setting\n\nscaling = pixel\n";
    Settings s = parseSettings(text);
    EXPECT_EQ(formatSettings(s), text);

    s.set("volume", "55");
    s.set("speaker", "pc");
    EXPECT_EQ(formatSettings(s),
              "# mine\nvolume = 55\nfuture-key = kept\nnot a setting\n\nscaling = pixel\nspeaker = pc\n");
    EXPECT_EQ(parseSettings(formatSettings(s)).get("future-key"), "kept");
}

class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorevan-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    static std::string contents(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path folder_;
};

TEST_F(SettingsFiles, AMissingFileIsEmptyAndWritingCreatesItsFolder) {
    const auto path = folder_ / "config" / "quorevan" / "settings";
    SettingsFile file = readSettingsFile(path);
    EXPECT_FALSE(file.warning);
    EXPECT_TRUE(file.writable);
    file.settings.set("fullscreen", "yes");
    EXPECT_FALSE(writeSettingsFile(path, file.settings));
    EXPECT_EQ(contents(path), "fullscreen = yes\n");
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".new"));
}

TEST_F(SettingsFiles, ADamagedFileWarnsOnceAndIsNeverWrittenWithLess) {
    const auto path = folder_ / "settings";
    const std::string damaged = std::string("volume = 3\n\0\x01\x02garbage", 20);
    std::ofstream(path, std::ios::binary) << damaged;
    const SettingsFile file = readSettingsFile(path);
    ASSERT_TRUE(file.warning);
    EXPECT_EQ(file.warning->find('\n'), std::string::npos);
    EXPECT_FALSE(file.writable);
    EXPECT_FALSE(file.settings.get("volume"));
    EXPECT_EQ(contents(path), damaged);
}

TEST_F(SettingsFiles, ALineNotUnderstoodWarnsButTheRestCounts) {
    const auto path = folder_ / "settings";
    std::ofstream(path) << "volume = 30\nwhat is this\n";
    const SettingsFile file = readSettingsFile(path);
    ASSERT_TRUE(file.warning);
    EXPECT_NE(file.warning->find("line 2"), std::string::npos);
    EXPECT_TRUE(file.writable);
    EXPECT_EQ(file.settings.get("volume"), "30");
}

TEST_F(SettingsFiles, AFolderInThePlaceOfTheFileIsUnreadableAndKept) {
    const auto path = folder_ / "settings";
    std::filesystem::create_directory(path);
    const SettingsFile file = readSettingsFile(path);
    EXPECT_TRUE(file.warning);
    EXPECT_FALSE(file.writable);
    EXPECT_TRUE(writeSettingsFile(path, file.settings));  // refused: a folder is not replaced
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(SettingsPath, FollowsTheBaseDirectoryRules) {
    struct Case {
        const char* config;
        const char* home;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"/cfg", "/home/p", "/cfg/quorevan/settings"},
        {nullptr, "/home/p", "/home/p/.config/quorevan/settings"},
        {"", "/home/p", "/home/p/.config/quorevan/settings"},
        {"relative", "/home/p", "/home/p/.config/quorevan/settings"},
        {nullptr, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto path = settingsPath([&](const char* name) -> const char* {
            return std::string_view(name) == "XDG_CONFIG_HOME" ? c.config : c.home;
        });
        EXPECT_EQ(path ? std::optional<std::string>(path->string()) : std::nullopt, c.path);
    }
}

}  // namespace
}  // namespace quorevan::host
