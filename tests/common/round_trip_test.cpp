// What the hall of fame's index and the settings file hold, read, written and read again, is the
// same: over the fuzzers' seeds, and over what the fuzzers kept when a fuzz run has been made.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <variant>
#include <vector>

#include "hosts/common/fame/Fame.hpp"
#include "hosts/common/settings/Settings.hpp"

namespace quorevan {
namespace {

namespace fs = std::filesystem;

// Gathers each entry of the two folders as a path and its whole text. The error code makes a
// folder that cannot be opened yield an empty iteration instead of an exception, so a tree without
// a fuzz run simply adds nothing from the corpus folder.
std::vector<std::pair<fs::path, std::string>> inputs(const std::string& target) {
    std::vector<std::pair<fs::path, std::string>> found;
    for (const fs::path& folder :
         {fs::path(QUOREVAN_FUZZ_DIR) / "seeds" / target,
          fs::path(QUOREVAN_FUZZ_DIR) / ".." / "build-fuzz" / "fuzz" / "runs" / ("corpus-" + target)}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            // Binary mode keeps line endings as they are on disk, which the byte comparisons with
            // the written text rely on.
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            found.emplace_back(entry.path(), text.str());
        }
    }
    return found;
}

TEST(RoundTrip, AnIndexReadIsWrittenAndReadBackTheSame) {
    const auto all = inputs("fame");
    // Without this floor a missing seeds folder would leave the loop with nothing to do and the
    // test would pass without checking a thing.
    ASSERT_GE(all.size(), 4u);
    for (const auto& [path, text] : all) {
        const auto parsed = fame::parseIndex(text);
        // Text the parser refuses has no index to write back, so only accepted inputs go through
        // the round trip.
        if (!std::holds_alternative<fame::Index>(parsed)) continue;
        const fame::Index& index = std::get<fame::Index>(parsed);
        const std::string written = fame::formatIndex(index);
        const auto again = fame::parseIndex(written);
        ASSERT_TRUE(std::holds_alternative<fame::Index>(again)) << path << "\n" << written;
        const auto& back = std::get<fame::Index>(again).entries;
        // Fatal on purpose: the loop below indexes both lists by the same number.
        ASSERT_EQ(back.size(), index.entries.size()) << path;
        for (std::size_t i = 0; i < back.size(); ++i) {
            const fame::Entry& a = index.entries[i];
            const fame::Entry& b = back[i];
            EXPECT_TRUE(a.score == b.score && a.sectors == b.sectors && a.rating == b.rating && a.colour == b.colour &&
                        a.when == b.when && a.game == b.game && a.recording == b.recording)
                << path << " game " << i + 1;
        }
        // The input itself may differ from what is written, but one pass must settle it:
        // formatting the second reading gives the same bytes as the first.
        EXPECT_EQ(fame::formatIndex(std::get<fame::Index>(again)), written) << path;
    }
}

TEST(RoundTrip, SettingsReadAreWrittenAndReadBackTheSame) {
    const auto all = inputs("settings");
    ASSERT_GE(all.size(), 2u);
    for (const auto& [path, text] : all) {
        // Parsing settings has no failure result, so no input is skipped here; lines it counts as
        // bad must survive the trip as well.
        const host::Settings settings = host::parseSettings(text);
        const std::string written = host::formatSettings(settings);
        // The text comes back byte for byte, except that a newline may be added at the end: "abc"
        // may return as "abc" or "abc\n".
        EXPECT_TRUE(written == text || written == text + "\n") << path;
        const host::Settings again = host::parseSettings(written);
        ASSERT_EQ(again.lines.size(), settings.lines.size()) << path;
        EXPECT_EQ(again.badLines, settings.badLines) << path;
        for (std::size_t i = 0; i < again.lines.size(); ++i) {
            EXPECT_EQ(again.lines[i].text, settings.lines[i].text) << path;
            EXPECT_EQ(again.lines[i].key, settings.lines[i].key) << path;
            EXPECT_EQ(again.lines[i].value, settings.lines[i].value) << path;
        }
    }
}

}  // namespace
}  // namespace quorevan
