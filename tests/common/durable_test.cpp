// What the player keeps is on the disk before it replaces the old file: this executable links
// every call to fsync through a counting shim that may fail on demand (-Wl,--wrap=fsync).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "hosts/common/fame/Folder.hpp"
#include "hosts/common/settings/Settings.hpp"

namespace {

std::atomic<int> syncs{0};
std::atomic<bool> syncFails{false};

}  // namespace

extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
    ++syncs;
    if (syncFails) {
        errno = EIO;
        return -1;
    }
    return __real_fsync(fd);
}

namespace quorevan {
namespace {

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Durable : ::testing::Test {
    std::filesystem::path folder;
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorevan-durable-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        syncs = 0;
        syncFails = false;
    }
    void TearDown() override {
        syncFails = false;
        std::filesystem::remove_all(folder);
    }
};

// Each file the port keeps, written once: the write syncs it, and a sync that fails leaves the
// old file as it was and says so.
TEST_F(Durable, EveryKeptFileIsSyncedBeforeItReplacesTheOld) {
    struct Case {
        const char* what;
        std::filesystem::path file;
        std::function<bool()> write;  // whether it said it was written
    };
    const auto settings = folder / "config" / "settings";
    const auto hall = folder / "hall";
    const Case cases[] = {
        {"settings", settings,
         [&] { return !host::updateSettingsFile(settings, [](host::Settings& s) { s.set("volume", "20"); }); }},
        {"hall of fame", hall / "scores",
         [&] {
             fame::FolderStorage storage(hall);
             if (storage.lockForWriting()) return false;
             const std::string index = "# quorevan hall of fame, version 1\n";
             return storage.write(std::string(fame::indexName), index).outcome == fame::Storage::Outcome::written;
         }},
        {"kept game", hall / "games" / "20261224-114558-1.txt",
         [&] {
             return !fame::keepGameInFolder(hall, {50, 3, true, 1}, "keys y\n", 1'798'112'758).warning;
         }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.write()) << c.what;
        const std::string before = slurp(c.file);
        ASSERT_FALSE(before.empty()) << c.what;
        syncs = 0;
        syncFails = true;
        EXPECT_FALSE(c.write()) << c.what << ": written without its sync";
        EXPECT_GE(syncs.load(), 1) << c.what;
        EXPECT_EQ(slurp(c.file), before) << c.what;
        syncFails = false;
    }
}

}  // namespace
}  // namespace quorevan
