/*
 * Checks a settings store on two levels: parseSettings and formatSettings on text alone, then
 * readSettingsFile, writeSettingsFile and updateSettingsFile on real files in a temporary folder.
 * A read yields the settings, an optional one-line warning and a flag saying whether the file may
 * be written; a write or update yields an optional error, so a false result means success. Tests
 * that hinge on permissions, or on reads that might never end, run their body through asPlayer and
 * report by exit code. The last test covers how the file's path is worked out from the
 * environment.
 */
#include "hosts/common/settings/Settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "support/AsPlayer.hpp"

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
        // Only the listed keys are looked up, so a surplus key would go unnoticed here. An absent
        // key differs from one with an empty value, which is what the "window" case relies on.
        for (const auto& [key, value] : c.values) EXPECT_EQ(s.get(key), value) << c.text;
        EXPECT_EQ(s.badLines, c.badLines) << c.text;
        EXPECT_FALSE(s.get("missing")) << c.text;
    }
}

TEST(Settings, WritingBackKeepsEveryLineAndChangesOnlyTheKeySet) {
    const std::string text = "# mine\nvolume = 40\nfuture-key = kept\nnot a setting\n\nscaling = pixel\n";
    Settings s = parseSettings(text);
    EXPECT_EQ(formatSettings(s), text);

    // An existing key is changed where it stands, while a key not yet in the text goes on a new
    // line at the end. The expected text below shows both: volume stays second, speaker comes
    // last.
    s.set("volume", "55");
    s.set("speaker", "pc");
    EXPECT_EQ(formatSettings(s),
              "# mine\nvolume = 55\nfuture-key = kept\nnot a setting\n\nscaling = pixel\nspeaker = pc\n");
    EXPECT_EQ(parseSettings(formatSettings(s)).get("future-key"), "kept");
}

// Gives each test its own empty folder, so that leftovers of one test can't change what another
// reads or lists.
class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/quorevan-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // Reads the raw bytes past the code under test, so line endings and NULs compare exactly. A
    // file that can't be opened gives an empty string, the same as an empty file.
    static std::string contents(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path folder_;
};

TEST_F(SettingsFiles, AMissingFileIsEmptyAndWritingCreatesItsFolder) {
    // Neither "config" nor "quorevan" exists yet, so the write has to create both levels.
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
    // The explicit length carries the string past its NUL. Without it the text would end after the
    // 11 bytes of the good first line and nothing would be damaged.
    const std::string damaged = std::string("volume = 3\n\0\x01\x02garbage", 20);
    std::ofstream(path, std::ios::binary) << damaged;
    const SettingsFile file = readSettingsFile(path);
    ASSERT_TRUE(file.warning);
    EXPECT_EQ(file.warning->find('\n'), std::string::npos);
    EXPECT_FALSE(file.writable);
    // Even the sound first line is dropped: a damaged file counts as a whole, unlike one with a
    // line that is merely not understood.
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

TEST(Settings, LinesNotChangedStayByteForByte) {
    // The uneven spacing around future-key matters: a line rebuilt from its key and value would
    // come out as "future-key = kept" and fail the comparison.
    const std::string text = "# mine\r\nvolume = 40\r\n  future-key=kept \r\n\r\nbad line\r\nscaling = pixel\r\n";
    Settings s = parseSettings(text);
    EXPECT_EQ(s.get("future-key"), "kept");
    EXPECT_EQ(s.get("scaling"), "pixel");
    EXPECT_EQ(formatSettings(s), text);
    s.set("volume", "55");
    s.set("speaker", "pc");
    // A line set keeps its line's ending; a new one takes the file's.
    EXPECT_EQ(formatSettings(s),
              "# mine\r\nvolume = 55\r\n  future-key=kept \r\n\r\nbad line\r\nscaling = pixel\r\nspeaker = pc\r\n");
}

TEST_F(SettingsFiles, TwoWritersAtOnceLeaveOneWholeFileOrTheOther) {
    const auto path = folder_ / "settings";
    // Big enough that a write takes more than one step.
    std::string first;
    std::string second;
    // The lines add up to 13,090 bytes for the first text and 13,490 for the second, and no line
    // is common to both, so any mixture or cut shows up as a mismatch.
    for (int i = 0; i < 400; ++i) {
        first += "first." + std::to_string(i) + " = " + std::string(20, 'a') + "\n";
        second += "second." + std::to_string(i) + " = " + std::string(20, 'b') + "\n";
    }
    // The file must be whole before the first read below, or an absent file would read as empty
    // and count as bad.
    ASSERT_FALSE(writeSettingsFile(path, parseSettings(first)));
    // A leftover link under any name the old writer used must not be followed.
    std::ofstream(folder_ / "victim") << "not the settings\n";
    std::filesystem::create_symlink(folder_ / "victim", folder_ / "settings.new");
    // Each child writes the same text 300 times and counts its failures. It hands the result back
    // as its exit status, since a failed EXPECT in the child would not reach the parent, and
    // leaves by _exit so that it never runs the fixture's TearDown on the shared folder.
    const auto writer = [&](const std::string& text) {
        const pid_t child = ::fork();
        if (child == 0) {
            const Settings settings = parseSettings(text);
            int failed = 0;
            for (int i = 0; i < 300; ++i) failed += writeSettingsFile(path, settings) ? 1 : 0;
            ::_exit(failed == 0 ? 0 : 1);
        }
        return child;
    };
    const pid_t a = writer(first);
    const pid_t b = writer(second);
    int bad = 0;
    int reads = 0;
    // Keeps reading until both children have been reaped, so the reads overlap the writes.
    for (int done = 0; done < 2;) {
        const std::string seen = contents(path);
        ++reads;
        if (seen != first && seen != second) ++bad;
        for (const pid_t child : {a, b}) {
            int status = 0;
            // WNOHANG returns 0 while the child runs, and a child already reaped no longer returns
            // its id, so each one is counted once.
            if (::waitpid(child, &status, WNOHANG) == child) {
                ++done;
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
            }
        }
    }
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";
    const std::string last = contents(path);
    EXPECT_TRUE(last == first || last == second);
    EXPECT_EQ(contents(folder_ / "victim"), "not the settings\n");
    // Nothing else is left beside the file.
    std::vector<std::string> names;
    // The planted link is expected to survive, so any further name would be a temporary file left
    // by a writer. Directory order is unspecified, hence the sort.
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"settings", "settings.new", "victim"}));
}

TEST_F(SettingsFiles, ALinkIsWrittenThroughToItsTargetAndTheModeIsKept) {
    const auto dotfiles = folder_ / "dotfiles";
    std::filesystem::create_directory(dotfiles);
    std::ofstream(dotfiles / "settings") << "volume = 40\n";
    ::chmod((dotfiles / "settings").c_str(), 0600);
    const auto path = folder_ / "config" / "settings";
    std::filesystem::create_directory(path.parent_path());
    // A relative target is resolved from the link's own folder, here "config", and not from the
    // working directory.
    std::filesystem::create_symlink("../dotfiles/settings", path);
    SettingsFile file = readSettingsFile(path);
    ASSERT_FALSE(file.warning);
    file.settings.set("volume", "55");
    EXPECT_FALSE(writeSettingsFile(path, file.settings));
    // Replacing the path itself would have turned the link into a plain file and left the target
    // at 40.
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(contents(dotfiles / "settings"), "volume = 55\n");
    struct stat st {};
    ASSERT_EQ(::stat((dotfiles / "settings").c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions and the set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(SettingsFiles, AReadOnlyFileIsNotWritten) {
    const auto path = folder_ / "settings";
    std::ofstream(path) << "volume = 40\n";
    ::chmod(path.c_str(), 0444);
    test::givePlayer(folder_);
    test::givePlayer(path);
    // Root passes permission checks whatever the mode says, so the refusal can only be seen as an
    // ordinary user. The codes tell which step failed: 1 the read, 2 a write that went through, 3
    // an error with the wrong reason.
    const int status = test::asPlayer([&] {
        SettingsFile file = readSettingsFile(path);
        if (file.warning || file.settings.get("volume") != "40") return 1;
        file.settings.set("volume", "55");
        const auto error = writeSettingsFile(path, file.settings);
        if (!error) return 2;
        return error->find("Permission denied") != std::string::npos ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(contents(path), "volume = 40\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// More than a settings file ever needs is no settings file: one warning, the defaults, and the
// file is never written over.
TEST_F(SettingsFiles, AFileTooLongOrNoFileAtAllGivesTheDefaults) {
    const auto newlines = folder_ / "newlines";
    {
        std::ofstream out(newlines, std::ios::binary);
        out << "volume = 40\n" << std::string(10'000'000, '\n');
    }
    const auto fifo = folder_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& path : {folder_, newlines, fifo}) test::givePlayer(path);
    // The three fail in different ways: the first is simply too big, /dev/zero never ends though
    // it reports no size, and opening a pipe without a writer can block.
    for (const std::filesystem::path& path : {newlines, std::filesystem::path("/dev/zero"), fifo}) {
        // A pipe that never ends the read would hold the test: the child is stopped then.
        const int status = test::asPlayer([&] {
            ::alarm(60);
            const SettingsFile file = readSettingsFile(path);
            if (!file.warning || file.warning->find('\n') != std::string::npos) return 1;
            if (file.warning->find("using the defaults") == std::string::npos) return 2;
            // Code 3 means that the file was still marked writable or that its good first line was
            // taken over in place of the defaults.
            return file.writable || file.settings.get("volume") ? 3 : 0;
        });
        EXPECT_EQ(status, 0) << path;
    }
    // 12 bytes for the volume line and 10,000,000 newlines: the file is untouched.
    EXPECT_EQ(std::filesystem::file_size(newlines), 10'000'012u);
    const SettingsFile fine = readSettingsFile(folder_ / "newlines-not-there");
    EXPECT_FALSE(fine.warning);
}

// A change goes into the file as it is on disk at that moment: what another window wrote, or
// the player added by hand, since this one read it stays.
TEST_F(SettingsFiles, AChangeIsMadeToTheFileAsItIsNow) {
    const auto path = folder_ / "quorevan" / "settings";
    // Both reads come before the file exists. They stand for two windows holding stale copies,
    // which the updates below must not write back.
    const SettingsFile first = readSettingsFile(path);
    const SettingsFile second = readSettingsFile(path);
    ASSERT_FALSE(updateSettingsFile(path, [](Settings& s) { s.set("volume", "20"); }));
    ASSERT_FALSE(updateSettingsFile(path, [](Settings& s) { s.set("scaling", "pixel"); }));
    std::ofstream(path, std::ios::app) << "# mine\nmute = yes\n";
    Settings written;
    // The last argument receives the settings as written, with the other window's keys and the
    // lines added by hand.
    ASSERT_FALSE(updateSettingsFile(
        path, [](Settings& s) { s.set("fullscreen", "yes"); }, &written));
    EXPECT_EQ(contents(path), "volume = 20\nscaling = pixel\n# mine\nmute = yes\nfullscreen = yes\n");
    EXPECT_EQ(formatSettings(written), contents(path));
    EXPECT_TRUE(first.settings.lines.empty() && second.settings.lines.empty());
}

// What the reader refuses is never written: a file of exactly the limit is read and may be
// written, one byte more is neither.
TEST_F(SettingsFiles, TheReadLimitIsTheWriteLimit) {
    const auto path = folder_ / "settings";
    const std::string head = "volume = 40\n# ";
    // Builds a file of exactly the given size: 14 bytes of head, the filler and one newline. The
    // filler sits in a comment line, so it can't itself cause a warning about a line not
    // understood.
    const auto ofSize = [&](std::size_t bytes) { return head + std::string(bytes - head.size() - 1, 'x') + "\n"; };
    struct Case {
        std::size_t size;  // of the file before
        std::string add;   // appended as a line by the change
        bool reads;
        bool writes;
    };
    // An added line costs its length plus a newline. From 4 bytes below the limit, "a=1" takes 4
    // and just fits, while "a=12" takes 5 and is refused. The last case comes to 65,372 + 1,215 +
    // 1 = 66,588 bytes.
    const Case cases[] = {
        {mostSettingsBytes, "", true, true},          {mostSettingsBytes + 1, "", false, false},
        {mostSettingsBytes - 4, "a=1", true, true},  // grows to exactly the limit
        {mostSettingsBytes - 4, "a=12", true, false}, {65'372, std::string(1'215, '#'), true, false},
    };
    for (const Case& c : cases) {
        const std::string before = ofSize(c.size);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
        const SettingsFile file = readSettingsFile(path);
        EXPECT_EQ(!file.warning, c.reads) << c.size;
        const auto error = updateSettingsFile(path, [&](Settings& s) {
            // Pushed as a raw line instead of through set, so that the test decides its exact
            // length.
            if (!c.add.empty()) s.lines.push_back({c.add, "", ""});
        });
        EXPECT_EQ(!error, c.writes) << c.size << " + " << c.add.size();
        if (c.writes) {
            EXPECT_EQ(contents(path).size(), c.size + (c.add.empty() ? 0 : c.add.size() + 1));
            EXPECT_FALSE(readSettingsFile(path).warning);
        } else {
            EXPECT_EQ(contents(path), before);
            ASSERT_TRUE(error);
            EXPECT_NE(error->find("longer than 64 KiB"), std::string::npos) << *error;
        }
    }
}

// In a folder closed to the player the file cannot be replaced whole: it is left as it was,
// never emptied and rewritten where it stands.
TEST_F(SettingsFiles, AClosedFolderLeavesTheFileWhole) {
    // The file is writable by everyone but its folder is not, so overwriting it in place would
    // succeed. Only a writer that insists on replacing the file whole reports an error here.
    const auto closed = folder_ / "closed";
    std::filesystem::create_directory(closed);
    const auto path = closed / "settings";
    std::ofstream(path) << "volume = 40\n";
    ::chmod(path.c_str(), 0666);
    for (const auto& made : {folder_, closed, path}) ASSERT_TRUE(test::givePlayer(made));
    ::chmod(closed.c_str(), 0555);
    struct stat before {};
    ::stat(path.c_str(), &before);
    const int status = test::asPlayer([&] {
        const auto error = updateSettingsFile(path, [](Settings& s) { s.set("volume", "55"); });
        if (!error) return 1;
        if (error->find("its folder is not writable") == std::string::npos) return 2;
        return error->find('\n') == std::string::npos ? 0 : 3;
    });
    ::chmod(closed.c_str(), 0755);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(contents(path), "volume = 40\n");
    struct stat after {};
    ::stat(path.c_str(), &after);
    // The same inode shows that the file was not replaced, and the unchanged time that it was not
    // rewritten in place.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST(SettingsPath, FollowsTheBaseDirectoryRules) {
    struct Case {
        const char* config;
        const char* home;
        std::optional<std::string> path;
    };
    // A null stands for an unset variable. An empty or relative config folder is passed over in
    // favour of .config under the home folder, and with neither variable there is no path at all.
    const Case cases[] = {
        {"/cfg", "/home/p", "/cfg/quorevan/settings"},
        {nullptr, "/home/p", "/home/p/.config/quorevan/settings"},
        {"", "/home/p", "/home/p/.config/quorevan/settings"},
        {"relative", "/home/p", "/home/p/.config/quorevan/settings"},
        {nullptr, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        // The lookup is passed in, so the test never has to alter the real environment. Any name
        // other than XDG_CONFIG_HOME gets the home value.
        const auto path = settingsPath([&](const char* name) -> const char* {
            return std::string_view(name) == "XDG_CONFIG_HOME" ? c.config : c.home;
        });
        EXPECT_EQ(path ? std::optional<std::string>(path->string()) : std::nullopt, c.path);
    }
}

}  // namespace
}  // namespace quorevan::host
