/*
 * Opens replay scripts from real files, a pipe and a device, and checks what comes back: either an
 * object that hands out the script's lines from the start as often as asked, or a single message
 * saying why it cannot be read. Opening checks the script and each later reading goes through a
 * line source, which the tests drain into short strings to compare. Every test works in a
 * temporary folder of its own, removed afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hosts/common/session/ScriptFile.hpp"

namespace quorevan::host {
using script::LineSource;
using script::ScriptLine;

namespace {

// The lines a reading gives, as "FRAME:KEYS".
std::vector<std::string> linesOf(LineSource& source) {
    // Drains the source, so a second call on it needs a fresh start first. Only the number of keys
    // is kept, not which keys they were.
    std::vector<std::string> out;
    ScriptLine line;
    while (source.next(line)) out.push_back(std::to_string(line.atFrame) + ":" + std::to_string(line.keys.size()));
    return out;
}

class ScriptFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, since mkdtemp replaces the X's in place with the name it made.
        char pattern[] = "/tmp/quorevan-script-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

constexpr const char* demo = "# a demo\nkeys y space\nat 5 6 6\nat 9 8\nend 20\n";
// The plain keys line counts as frame 0, and "at 5 6 6" is frame 5 with two keys. That makes 2 + 2
// + 1 = 5 keys; the end line gives no entry here and shows up as the end frame instead.
const std::vector<std::string> demoLines = {"0:2", "5:2", "9:1"};

// Checked once, then read from its start as often as asked, in a file or through a pipe alike.
TEST_F(ScriptFiles, AFileOrAPipeIsReadAgainFromItsStart) {
    const auto path = folder_ / "demo.txt";
    std::ofstream(path) << demo;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The text is small enough for the pipe to hold with nobody reading yet. The write end is then
    // closed so that the reader meets an end of file instead of waiting for more.
    ASSERT_EQ(::write(ends[1], demo, std::strlen(demo)), static_cast<ssize_t>(std::strlen(demo)));
    ::close(ends[1]);
    // A pipe gives its bytes only once, so its second and third readings cannot come from the
    // descriptor again.
    for (const std::string& name : {path.string(), "/dev/fd/" + std::to_string(ends[0])}) {
        auto opened = ScriptFile::open(name);
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ScriptFile>>(opened)) << std::get<std::string>(opened);
        ScriptFile& script = *std::get<std::unique_ptr<ScriptFile>>(opened);
        EXPECT_EQ(script.keyCount(), 5u);
        for (int reading = 0; reading < 3; ++reading) {
            LineSource& source = script.fromStart();
            EXPECT_EQ(linesOf(source), demoLines) << name;
            EXPECT_EQ(source.endFrame(), 20u) << name;
        }
    }
    ::close(ends[0]);
}

TEST_F(ScriptFiles, ABadScriptIsOneLineAsTheRunnerSaysIt) {
    const auto bad = folder_ / "bad.txt";
    std::ofstream(bad) << "keys y\nat x 6\n";
    // The bad word sits on the second line, hence ":2:". The zero device never ends and never has
    // a newline, so only the length limit can stop that reading.
    const std::pair<std::string, std::string> cases[] = {
        {bad.string(), bad.string() + ":2: 'at' needs a frame number of at least 1 (digits only), not 'x'"},
        {"/dev/zero", "/dev/zero:1: line is longer than 1 MiB"},
        {(folder_ / "none.txt").string(),
         "cannot read script '" + (folder_ / "none.txt").string() + "': No such file or directory"},
        {folder_.string(), "cannot read script '" + folder_.string() + "': it is a folder"},
    };
    for (const auto& [name, says] : cases) {
        auto opened = ScriptFile::open(name);
        ASSERT_TRUE(std::holds_alternative<std::string>(opened)) << name;
        EXPECT_EQ(std::get<std::string>(opened), says);
    }
}

// A file changed under a watch ends the watch where it no longer reads: the player takes over.
TEST_F(ScriptFiles, AFileSpoiledLaterJustEndsThere) {
    const auto path = folder_ / "demo.txt";
    std::ofstream(path) << demo;
    auto opened = ScriptFile::open(path.string());
    ScriptFile& script = *std::get<std::unique_ptr<ScriptFile>>(opened);
    // The temporary stream closes at the end of this statement, so the bad line is on disk before
    // the next reading starts.
    std::ofstream(path, std::ios::app) << "at 30 bogus\n";
    LineSource& source = script.fromStart();
    EXPECT_EQ(linesOf(source), demoLines);
    // The spoiled line ends the reading like a normal end: the good lines are all delivered and no
    // failure is reported.
    EXPECT_EQ(source.failure(), nullptr);
}

}  // namespace
}  // namespace quorevan::host
