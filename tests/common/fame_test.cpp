/*
 * Drives the hall of fame from the bottom up: first the index text and its ranking, then keeping a
 * game in an in-memory storage, then the same in real folders on disk. A kept game takes one path
 * throughout: its recording is stored with a closing line that says what it holds, and the index
 * gains an entry naming that recording. MapStorage stands in for the page's storage and can be
 * told to fail, fill up or refuse reads, while the folder tests use permissions, links and threads
 * instead. The tests share the small builders at the top, whose texts must match the hall's output
 * byte for byte.
 */
#include "hosts/common/fame/Fame.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "flow/Program.hpp"
#include "hosts/common/fame/Folder.hpp"
#include "hosts/common/fame/Keeper.hpp"
#include "support/AsPlayer.hpp"

namespace quorevan::fame {
namespace {

// The keep tests expect recording names made from this second, such as
// games/20261224-114558-1.txt, so changing it means changing those names too.
constexpr std::int64_t christmas = 1'798'112'758;  // 2026-12-24T11:45:58Z

// Leaves the game number at whatever Entry starts with; a test that cares about it, like the first
// one, sets it afterwards.
Entry entry(int score, int sectors, std::int64_t when, std::string recording, bool colour = true) {
    Entry e;
    e.score = score;
    e.sectors = sectors;
    e.rating = "----- SPACE CADET -----";
    e.colour = colour;
    e.when = when;
    e.recording = std::move(recording);
    return e;
}

// The page's local storage as this test sees it: names to texts, with room for so many bytes.
class MapStorage final : public Storage {
public:
    std::map<std::string, std::string> items;
    // Counts the bytes of the texts alone, not of their names. The default leaves the storage
    // without a practical limit.
    std::size_t room = SIZE_MAX;
    // Makes every write fail while reads still work, as a broken disk might.
    bool failing = false;
    // Makes reads report an error, but writes, exists() and remove() go on working, so a game can
    // still be stored while the index cannot be read.
    bool unreadable = false;

    // Tells three outcomes apart: an error carries a message, an absent name sets the flag without
    // a message, and a found text has neither. The hall must not take an error for an absent
    // index, or it would start a new one over the old.
    Text read(const std::string& name) override {
        if (unreadable) return {"", false, "the storage is off"};
        const auto found = items.find(name);
        if (found == items.end()) return {"", true, std::nullopt};
        return {found->second, false, std::nullopt};
    }
    Written write(const std::string& name, std::string_view text) override {
        if (failing) return {Outcome::failed, "cannot write '" + name + "': Input/output error"};
        // A write replaces the old text of that name, so the old text is left out of the sum: with
        // 300 bytes under this name and 500 elsewhere, writing 400 needs 900, not 1200. A refused
        // write returns before the map is touched.
        std::size_t used = text.size();
        for (const auto& [key, value] : items) {
            if (key != name) used += value.size();
        }
        if (used > room) return {Outcome::full, "no room"};
        items[name] = text;
        return {};
    }
    void remove(const std::string& name) override { items.erase(name); }
    bool exists(const std::string& name) override { return items.count(name) != 0; }
    std::string where(const std::string& name) const override { return "storage:" + name; }

    // Reads the index straight from the map, past the failing and unreadable switches. It throws
    // when no index has been written yet. A damaged one is reported as a test failure and comes
    // back empty, so the caller's own checks still run.
    Index index() {
        auto parsed = parseIndex(items.at(std::string(indexName)));
        EXPECT_TRUE(std::holds_alternative<Index>(parsed));
        return std::holds_alternative<Index>(parsed) ? std::get<Index>(parsed) : Index{};
    }
};

// The games built here are in colour, which is why marked() below can write the word into its line
// unconditionally.
FinishedGame finished(int score, int sectors = 10, std::uint64_t game = 1) { return {score, sectors, true, game}; }

// A recording as the hall keeps it: the session's keys, then the line that says what it holds.
std::string marked(std::string_view keys, int score, int sectors, std::int64_t when, std::uint64_t game = 1) {
    // Adds no line break between the keys and the mark, so the keys passed in must end with their
    // own. For "keys y\n", 50, 10 and the christmas second it gives "keys y\n# kept in the hall of
    // fame: 50 10 colour 2026-12-24T11:45:58Z 1\n".
    return std::string(keys) + "# kept in the hall of fame: " + std::to_string(score) + ' ' + std::to_string(sectors) +
           " colour " + utcStamp(when) + ' ' + std::to_string(game) + '\n';
}

TEST(FameIndex, WritesAndReadsBackEveryField) {
    Index index;
    // The two entries differ in what could get lost on the way: a negative score, no sectors, grey
    // instead of colour, and a recording name with an underscore and a hyphen.
    index.entries = {entry(1200, 310, christmas, "games/20261224-114558-1.txt"),
                     entry(-40, 0, christmas + 60, "games/x_y-2.txt", false)};
    index.entries[0].rating = "------ SPACE ACE ------";
    index.entries[0].game = 7;
    const std::string text = formatIndex(index);
    EXPECT_TRUE(text.starts_with("# quorevan hall of fame, version 1\n")) << text;
    // The line breaks on both sides make this match a whole line, which fixes the order of the
    // fields. The rating comes last because it holds spaces and so runs to the end of the line.
    EXPECT_NE(
        text.find("\n1200 310 colour 2026-12-24T11:45:58Z 7 games/20261224-114558-1.txt ------ SPACE ACE ------\n"),
        std::string::npos)
        << text;
    const auto parsed = parseIndex(text);
    ASSERT_TRUE(std::holds_alternative<Index>(parsed));
    const auto& back = std::get<Index>(parsed).entries;
    ASSERT_EQ(back.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back[i].score, index.entries[i].score);
        EXPECT_EQ(back[i].sectors, index.entries[i].sectors);
        EXPECT_EQ(back[i].rating, index.entries[i].rating);
        EXPECT_EQ(back[i].colour, index.entries[i].colour);
        EXPECT_EQ(back[i].when, index.entries[i].when);
        EXPECT_EQ(back[i].game, index.entries[i].game);
        EXPECT_EQ(back[i].recording, index.entries[i].recording);
    }
    // Writing the parsed index again must give the same bytes; otherwise each keep would alter
    // lines of games it has nothing to do with.
    EXPECT_EQ(formatIndex(std::get<Index>(parsed)), text);
    // Nothing yet is no damage; lines out of order are put in order.
    EXPECT_TRUE(std::get<Index>(parseIndex("")).entries.empty());
    // Mixes what the reader puts up with: a blank line, a note, and a line ending in a carriage
    // return, which must not end up in the rating. The 9 stands after the 5 here and has to come
    // out in front.
    const auto unordered = parseIndex(
        "# quorevan hall of fame, version 1\n\n5 1 grey 2026-01-01T00:00:00Z 1 games/a x\r\n"
        "# a note\n9 1 grey 2026-01-01T00:00:00Z 1 games/b y\n");
    ASSERT_TRUE(std::holds_alternative<Index>(unordered));
    EXPECT_EQ(std::get<Index>(unordered).entries.front().score, 9);
    EXPECT_EQ(std::get<Index>(unordered).entries.back().rating, "x");
}

// Parsing stops with a Damage that holds a line number counted from 1, the heading included, and a
// message. Both reach the player through the keeper's warning, so the number has to point at the
// right line of the file.
TEST(FameIndex, DamageNamesItsLine) {
    const std::string head = "# quorevan hall of fame, version 1\n";
    const std::string good = "5 1 colour 2026-01-01T00:00:00Z 1 games/a.txt R\n";
    struct Case {
        std::string text;
        std::size_t line;
        const char* says;
    };
    const Case cases[] = {
        {"5 1 colour 2026-01-01T00:00:00Z 1 games/a.txt R\n", 1, "does not start with"},
        {"# quorevan hall of fame, version 2\n" + good, 1, "version 2, from a newer quorevan"},
        {"# quorevan hall of fame, version one\n", 1, "its version 'one' is not a number"},
        {"# quorevan hall of fame, version 0\n", 1, "its version is 0, which no quorevan writes"},
        {"# quorevan hall of fame, version 99999999999\n", 1, "it is version 99999999999, from a newer quorevan"},
        {"# quorevan hall of fame, version \x1b]0;x\n", 1, "its version '\\x1b]0;x' is not a number"},
        // Read and written back, these would change: what the writer cannot write is not read.
        {head + "5 1 grey 9999-12-31T23:59:60Z 1 games/a.txt R\n", 2, "no date"},
        {head + "5 1 grey 2026-04-31T00:00:00Z 1 games/a.txt R\n", 2, "no date"},
        {head + "5 1 grey 2026-01-01T00:00:00Z 1 games/a.txt \r\r\n", 2, "control character"},
        {head + "5 1 grey 2026-01-01T00:00:00Z 1 games/a.txt R\x1b]0;owned\x07\n", 2, "control character"},
        {head + good + "five 1 colour 2026-01-01T00:00:00Z 1 games/a.txt R\n", 3, "no score"},
        {head + "40000 1 colour 2026-01-01T00:00:00Z 1 games/a.txt R\n", 2, "no score"},
        {head + "+5 1 colour 2026-01-01T00:00:00Z 1 games/a.txt R\n", 2, "no score"},
        {head + "5 -1 colour 2026-01-01T00:00:00Z 1 games/a.txt R\n", 2, "no sector count"},
        {head + "5 1 blue 2026-01-01T00:00:00Z 1 games/a.txt R\n", 2, "neither colour nor grey"},
        {head + "5 1 grey 2026-13-01T00:00:00Z 1 games/a.txt R\n", 2, "no date"},
        {head + "5 1 grey 2026-01-01 00:00:00 1 games/a.txt R\n", 2, "no date"},
        {head + "5 1 grey 2026-01-01T00:00:00Z 0 games/a.txt R\n", 2, "no game number"},
        {head + "5 1 grey 2026-01-01T00:00:00Z 1 games/../../.bashrc R\n", 2, "no recording name"},
        {head + "5 1 grey 2026-01-01T00:00:00Z 1 /etc/passwd R\n", 2, "no recording name"},
        {head + "5 1 grey 2026-01-01T00:00:00Z 1 games/.hidden R\n", 2, "no recording name"},
        {head + "5 1 grey 2026-01-01T00:00:00Z 1 games/a.txt\n", 2, "no rating"},
        {head + good + std::string("5 1 grey\0", 9) + "\n", 3, "zero byte"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseIndex(c.text);
        ASSERT_TRUE(std::holds_alternative<Damage>(parsed)) << c.text;
        EXPECT_EQ(std::get<Damage>(parsed).line, c.line) << c.text;
        // Looks for a part of the message only, so the wording around it can change without
        // touching the table.
        EXPECT_NE(std::get<Damage>(parsed).message.find(c.says), std::string::npos)
            << c.text << ": " << std::get<Damage>(parsed).message;
    }
}

// place() returns the rank counted from 1, or 0 when the game does not make it, and appends
// whatever falls out to dropped. With room for three, score decides first, then sectors, then the
// earlier time.
TEST(FameIndex, BestFirstWithTheEarlierAheadOfAnEqual) {
    Index index;
    std::vector<Entry> dropped;
    EXPECT_EQ(place(index, entry(100, 5, 10, "games/a"), 3, dropped), 1u);
    EXPECT_EQ(place(index, entry(300, 5, 20, "games/b"), 3, dropped), 1u);
    EXPECT_EQ(place(index, entry(100, 9, 30, "games/c"), 3, dropped), 2u);  // more sectors
    // The index holds b (300), c (100 with 9 sectors) and a (100 with 5 sectors, at 10). The
    // newcomer d equals a but ended at 5, so it goes in third and pushes a out as a fourth.
    EXPECT_EQ(place(index, entry(100, 5, 5, "games/d"), 3, dropped), 3u);   // an earlier equal: ahead of it
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].recording, "games/a");
    EXPECT_EQ(place(index, entry(100, 5, 40, "games/e"), 3, dropped), 0u);  // ties the last: stays out
    // A newcomer that does not make it lands in dropped as well, so a caller sees games that fell
    // out and games that never got in by the same list.
    EXPECT_EQ(dropped.back().recording, "games/e");
    std::vector<std::string> order;
    for (const Entry& e : index.entries) order.push_back(e.recording);
    EXPECT_EQ(order, (std::vector<std::string>{"games/b", "games/c", "games/d"}));
}

// Games alike in everything, the second of one ending in the same second: the one kept first
// stays ahead, whichever is placed.
TEST(FameIndex, AnEqualGameKeepsItsPlace) {
    Index index;
    std::vector<Entry> dropped;
    EXPECT_EQ(place(index, entry(100, 5, 10, "games/old"), 3, dropped), 1u);
    EXPECT_EQ(place(index, entry(100, 5, 10, "games/new"), 3, dropped), 2u);
    EXPECT_EQ(index.entries.front().recording, "games/old");
    // Neither entry ranks above the other, as an ordering used for sorting must have it for
    // equals. That old stays in front therefore comes from where place() inserts, not from the
    // comparison.
    EXPECT_FALSE(ranksAbove(index.entries[0], index.entries[1]));
    EXPECT_FALSE(ranksAbove(index.entries[1], index.entries[0]));
}

// Nothing of the index reaches the terminal raw, and a long rating keeps every column in place.
TEST(FameIndex, ScoresShowControlBytesEscapedAndCutLongFields) {
    struct Case {
        std::string rating;
        std::string path;
        std::string shownRating;
        std::string shownPath;
    };
    // The second rating is split into two literals because a hex escape takes in as many hex
    // digits as follow: written together, \x07B would be read as one escape. The 5000 letters must
    // shrink to 21 and three dots, which fills the 24 columns exactly. A backslash is doubled, so
    // that text holding one cannot be mistaken for an escape.
    const Case cases[] = {
        {"ACE", "/h/games/a.txt", "ACE", "/h/games/a.txt"},
        {"A\x1b]0;owned\x07"
         "B\rC",
         "/h/games/a.txt", "A\\x1b]0;owned\\x07B\\x0dC", "/h/games/a.txt"},
        {std::string(5000, 'R'), "/h/games/a.txt", std::string(21, 'R') + "...", "/h/games/a.txt"},
        {"ACE", "/h/\x1b[2J/a.txt", "ACE", "/h/\\x1b[2J/a.txt"},
        {"\xc3\xa9 back\\slash", "/h/a", "\\xc3\\xa9 back\\\\slash", "/h/a"},
    };
    for (const Case& c : cases) {
        Entry e = entry(77, 12, christmas, "games/a.txt");
        e.rating = c.rating;
        const std::string line = scoresLine(3, e, c.path);
        // Accepts the printable ASCII range from space to tilde. A byte above 0x7f fails whether
        // char is signed or not, since it is either negative or too large.
        for (const char ch : line) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << line;
        EXPECT_TRUE(line.ends_with("  " + c.shownPath)) << line;
        // The formatted start takes 61 characters and the terminating zero, because shownRating
        // never exceeds 24, so the buffer has room to spare. The expected text stops before the
        // date, which is not checked here.
        char expected[96];
        std::snprintf(expected, sizeof expected, " 3      77  %-24s     12 sectors  colour  ", c.shownRating.c_str());
        EXPECT_TRUE(line.starts_with(expected)) << line;
    }
    // The dots count toward the limit: six letters in five columns leave two letters and three
    // dots. A text that fits exactly is not cut.
    EXPECT_EQ(shown("abcdef", 5), "ab...");
    EXPECT_EQ(shown("abcde", 5), "abcde");
}

// Builds 31 games, more than the menu shows, and puts the widest values into the first one to see
// that a row still fits.
TEST(FameIndex, RowsForTheMenu) {
    Index index;
    index.entries = {entry(-32768, 32767, christmas, "games/a.txt", false)};
    index.entries[0].rating = "SPACE PILOT SECOND CLASS";
    for (int i = 0; i < 30; ++i) index.entries.push_back(entry(5, 1, christmas, "games/b.txt"));
    const std::vector<Row> shown = rows(index);
    ASSERT_EQ(shown.size(), shownGames);
    // Two columns of rank, a space, six for the score, a space and 24 for the rating make 34. A
    // score of -32768 fills its six columns completely, while a shorter one is padded on the left.
    EXPECT_EQ(shown[0].line, " 1 -32768 SPACE PILOT SECOND CLASS");
    EXPECT_LE(shown[0].line.size(), rowColumns);
    // The date is cut within the day, so any day from the 20th to the 29th fits and the check does
    // not depend on whether the local date is the 24th or a neighbour of it.
    EXPECT_TRUE(shown[0].detail.starts_with("32767 sectors, grey, 2026-12-2")) << shown[0].detail;
    EXPECT_EQ(shown[0].recording, "games/a.txt");
    EXPECT_EQ(shown[19].rank, 20u);
    const std::string line = scoresLine(3, index.entries[1], "/d/games/b.txt");
    EXPECT_TRUE(line.starts_with(" 3       5  ----- SPACE CADET -----       1 sectors  colour  2026-12-2")) << line;
    EXPECT_TRUE(line.ends_with("  /d/games/b.txt")) << line;
}

// The last argument of keepGame is how many games the hall holds, three here, small enough for the
// fourth good game to push one out.
TEST(FameKeeper, KeepsTheGameWithItsRecording) {
    MapStorage storage;
    const Kept first = keepGame(storage, finished(120, 60, 2), "keys y space\nat 9 *\n", christmas, 3);
    EXPECT_EQ(first.rank, 1u);
    EXPECT_FALSE(first.warning);
    EXPECT_EQ(first.recording, "games/20261224-114558-1.txt");
    // The keys are stored unchanged and the mark follows on its own line. It repeats score,
    // sectors, colour, time and game number, which is what a later keep needs to rebuild a lost
    // entry.
    EXPECT_EQ(storage.items.at(first.recording),
              "keys y space\nat 9 *\n# kept in the hall of fame: 120 60 colour 2026-12-24T11:45:58Z 2\n");
    const Entry kept = storage.index().entries.at(0);
    EXPECT_EQ(kept.score, 120);
    EXPECT_EQ(kept.sectors, 60);
    EXPECT_EQ(kept.game, 2u);
    // The finished game carries no rating; the keeper works it out from the score and the sectors.
    EXPECT_EQ(kept.rating, "SPACE PILOT THIRD CLASS");
    EXPECT_EQ(kept.when, christmas);
    // The same second again: a name of its own.
    const Kept second = keepGame(storage, finished(500), "b", christmas, 3);
    EXPECT_EQ(second.rank, 1u);
    EXPECT_EQ(second.recording, "games/20261224-114558-2.txt");
    // Games that fall out of the best take their recordings with them; one that does not make
    // it writes nothing.
    keepGame(storage, finished(300), "c", christmas + 1, 3);
    // Before this the hall holds 500, 300 and 120. The 400 goes in second, the 120 falls out, and
    // its recording must leave the storage with it.
    const Kept fourth = keepGame(storage, finished(400), "d", christmas + 2, 3);
    EXPECT_EQ(fourth.rank, 2u);
    EXPECT_EQ(storage.items.count(first.recording), 0u);
    // Taken to compare names and texts together: a game with no place must not even rewrite the
    // index with the same content.
    const auto before = storage.items;
    const Kept worst = keepGame(storage, finished(-5), "e", christmas + 3, 3);
    EXPECT_EQ(worst.rank, 0u);
    EXPECT_FALSE(worst.warning);
    EXPECT_EQ(storage.items, before);
    std::vector<int> scores;
    for (const Entry& e : storage.index().entries) scores.push_back(e.score);
    EXPECT_EQ(scores, (std::vector<int>{500, 400, 300}));
    // Three recordings and the index, so nothing is left behind from the 120 or the -5.
    EXPECT_EQ(storage.items.size(), 4u);
}

// Writing a fresh index over one that cannot be understood would lose the games in it. The keeper
// therefore stores the recording alone, gives no rank, and says in the warning where the game
// went.
TEST(FameKeeper, ADamagedIndexIsLeftAsItIsAndTheGameStillKept) {
    // Runs once with an index that is read but damaged, and once with a read that fails outright.
    // The reasons in the warning differ, but what is left in the storage has to be the same.
    for (const bool unreadable : {false, true}) {
        MapStorage storage;
        const std::string damaged = "# quorevan hall of fame, version 1\n5 1 colour yesterday 1 games/a.txt R\n";
        storage.items[std::string(indexName)] = damaged;
        storage.unreadable = unreadable;
        const Kept kept = keepGame(storage, finished(50), "keys y\n", christmas, 3);
        EXPECT_EQ(kept.rank, 0u);
        ASSERT_TRUE(kept.warning);
        // The warning must stay on one line, whatever reason is put into it.
        EXPECT_EQ(kept.warning->find('\n'), std::string::npos);
        EXPECT_NE(kept.warning->find(unreadable ? "cannot read the hall of fame: the storage is off"
                                                : "'storage:scores' is damaged at line 2 (no date)"),
                  std::string::npos)
            << *kept.warning;
        EXPECT_NE(kept.warning->find("this game is kept in 'storage:games/20261224-114558-1.txt' only"),
                  std::string::npos)
            << *kept.warning;
        EXPECT_EQ(storage.items.at(std::string(indexName)), damaged);
        // The recording carries its mark even though no index names it, so it holds what is needed
        // to list the game later.
        EXPECT_EQ(storage.items.at("games/20261224-114558-1.txt"), marked("keys y\n", 50, 10, christmas));
        // Reading alone gives a warning and an empty index. The emptiness must not be taken for a
        // hall without games, which is why the warning has to be looked at as well.
        const Reading reading = readIndex(storage);
        EXPECT_TRUE(reading.warning);
        EXPECT_TRUE(reading.index.entries.empty());
    }
}

TEST(FameKeeper, AFailedWriteLeavesTheHallAsItWas) {
    MapStorage storage;
    keepGame(storage, finished(50), "a", christmas, 3);
    // One game is kept first so that there is something to lose: both its recording and the index
    // must come through the failed keep unchanged.
    const auto before = storage.items;
    storage.failing = true;
    const Kept kept = keepGame(storage, finished(90), "b", christmas + 1, 3);
    EXPECT_EQ(kept.rank, 0u);
    ASSERT_TRUE(kept.warning);
    EXPECT_NE(kept.warning->find("cannot keep this game in the hall of fame: cannot write"), std::string::npos)
        << *kept.warning;
    EXPECT_EQ(storage.items, before);
}

// Local storage has a few megabytes: when a recording does not fit, the worst games make room
// for it; a game worse than every game that fits is the one let go.
TEST(FameKeeper, FullStorageKeepsTheBest) {
    MapStorage storage;
    const std::string big(1000, 'k');
    // Each recording takes a little over 1000 bytes with its mark. The limit of 20 games is never
    // reached in this test, so only the room decides who stays.
    for (int score : {100, 200, 300}) keepGame(storage, finished(score), big, christmas + score, 20);
    // Set to zero only to add up what is stored now; no write happens before the sum is complete.
    storage.room = 0;
    for (const auto& [key, value] : storage.items) storage.room += value.size();
    storage.room += 400;  // the index grows by a line: room for it, not for another recording

    // A fourth recording needs over 1000 bytes and 400 are free. Letting go of the 100 frees about
    // as much as the newcomer takes, so the 250 fits between 300 and 200.
    const Kept better = keepGame(storage, finished(250), big, christmas + 1000, 20);
    EXPECT_EQ(better.rank, 2u);
    EXPECT_TRUE(better.full);
    ASSERT_TRUE(better.warning);
    EXPECT_EQ(*better.warning, "the storage is full: only the best 3 games are kept");
    std::vector<int> scores;
    for (const Entry& e : storage.index().entries) scores.push_back(e.score);
    EXPECT_EQ(scores, (std::vector<int>{300, 250, 200}));
    // Each entry must still have its recording, and with the count of four below there is no
    // recording without an entry either.
    for (const Entry& e : storage.index().entries) EXPECT_EQ(storage.items.count(e.recording), 1u) << e.recording;
    EXPECT_EQ(storage.items.size(), 4u);

    const auto before = storage.index().entries.size();
    // Here the newcomer is the worst of the four, so making room would mean dropping better games
    // for it. It is turned away, and the three kept games and their files stay.
    const Kept worse = keepGame(storage, finished(50), big, christmas + 2000, 20);
    EXPECT_EQ(worse.rank, 0u);
    ASSERT_TRUE(worse.warning);
    EXPECT_EQ(*worse.warning, "the storage is full: this game is not kept (only the best 3 games are kept)");
    EXPECT_EQ(storage.index().entries.size(), before);
    EXPECT_EQ(storage.items.size(), 4u);
}

// A folder of its own for each test, under the build's temporary folder.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorevan-fame-XXXXXX").string();
        // mkdtemp writes the name it chose into the buffer it is given, so the pattern has to be a
        // string of its own and not a literal.
        path = ::mkdtemp(pattern.data());
    }
    // Deletes links themselves and not what they point to, which matters for the tests that put
    // links into the folder.
    ~TempFolder() { std::filesystem::remove_all(path); }
};

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// text, so comparing with a text that is not empty also shows that the file exists.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FameFolder, FollowsTheDataHome) {
    // Makes a lookup with the signature of getenv out of two fixed values, so the test neither
    // reads nor changes the real environment.
    const auto env = [](const char* data, const char* home) {
        return [=](const char* name) -> const char* {
            return std::string_view(name) == "XDG_DATA_HOME" ? data : std::string_view(name) == "HOME" ? home : nullptr;
        };
    };
    EXPECT_EQ(fameFolder(env("/d", "/h")), std::filesystem::path("/d/quorevan"));
    // A data home that is not an absolute path counts as not set, and the home folder is used
    // instead. An empty HOME counts as none as well, and then there is no folder at all.
    EXPECT_EQ(fameFolder(env("relative", "/h")), std::filesystem::path("/h/.local/share/quorevan"));
    EXPECT_EQ(fameFolder(env(nullptr, "/h")), std::filesystem::path("/h/.local/share/quorevan"));
    EXPECT_EQ(fameFolder(env(nullptr, "")), std::nullopt);
    EXPECT_EQ(fameFolder(env(nullptr, nullptr)), std::nullopt);
}

TEST(FameFolder, KeepsFilesOnlyThePlayerReads) {
    TempFolder temp;
    // Neither this folder nor its parent exists yet, so the keep has to make both, and games/
    // inside.
    const auto folder = temp.path / "data" / "quorevan";
    const Kept kept = keepGameInFolder(folder, finished(77, 12, 3), "keys y space\nat 4 *\n", christmas);
    // The text after << is evaluated only when the check fails, that is, when there is a warning
    // to read. The same holds wherever a warning is printed this way.
    ASSERT_FALSE(kept.warning) << *kept.warning;
    EXPECT_EQ(slurp(folder / kept.recording), marked("keys y space\nat 4 *\n", 77, 12, christmas, 3));
    // The parent is checked too: a folder made on the way to the hall must be as closed to others
    // as the hall itself.
    for (const auto& made : {temp.path / "data", folder, folder / "games"}) {
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    const Scores scores = scoresText(folder);
    EXPECT_FALSE(scores.warning);
    EXPECT_TRUE(scores.text.starts_with(" 1      77  ----- SPACE CADET -----      12 sectors  colour  "))
        << scores.text;
    EXPECT_TRUE(scores.text.ends_with((folder / kept.recording).string() + "\n")) << scores.text;
    EXPECT_EQ(std::count(scores.text.begin(), scores.text.end(), '\n'), 1);
    const Shown shown = hallOfFame(folder);
    EXPECT_FALSE(shown.warning);
    ASSERT_EQ(shown.rows.size(), 1u);
    EXPECT_EQ(shown.rows[0].line, " 1     77 ----- SPACE CADET -----");
    // The keep returns a name relative to the folder, while the menu's rows carry the full path,
    // so each caller has to know which of the two it holds.
    EXPECT_EQ(shown.rows[0].recording, (folder / kept.recording).string());
    EXPECT_EQ(keepGameInFolder(std::nullopt, finished(1), "", christmas).warning.value_or(""),
              "cannot keep this game in the hall of fame: neither XDG_DATA_HOME nor HOME is set");
}

TEST(FameFolder, ADamagedIndexOnDiskIsNeverWritten) {
    TempFolder temp;
    std::filesystem::create_directories(temp.path / "games");
    const std::string damaged = "# quorevan hall of fame, version 1\nnot a game\n";
    // The unnamed stream is closed at the end of this statement, so the whole text is on disk
    // before the keep reads it.
    std::ofstream(temp.path / "scores") << damaged;
    const Kept kept = keepGameInFolder(temp.path, finished(10), "keys y\n", christmas);
    ASSERT_TRUE(kept.warning);
    EXPECT_NE(kept.warning->find("is damaged at line 2 (no score): it is left as it is"), std::string::npos)
        << *kept.warning;
    EXPECT_EQ(slurp(temp.path / "scores"), damaged);
    // No rank was given, yet kept.recording names the file: it is how a caller finds a game that
    // the index does not list.
    EXPECT_EQ(slurp(temp.path / kept.recording), marked("keys y\n", 10, 10, christmas));
    const Scores scores = scoresText(temp.path);
    EXPECT_TRUE(scores.text.empty());
    EXPECT_TRUE(hallOfFame(temp.path).rows.empty());
    EXPECT_EQ(hallOfFame(temp.path).warning, scores.warning);
    ASSERT_TRUE(scores.warning);
    EXPECT_NE(scores.warning->find("scores' is damaged at line 2"), std::string::npos) << *scores.warning;
}

// Several instances ending games at the same moment each re-read the index under the folder's
// lock: none of their games is lost, and no two share a recording.
TEST(FameFolder, GamesEndingAtOnceAreAllKept) {
    // Forty-eight keeps run against one folder, and their games end in the same second, so only
    // the number at the end of a name can tell the recordings apart.
    TempFolder temp;
    constexpr int writers = 8;
    constexpr int gamesEach = 6;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        // The writer's number is copied because the loop goes on changing it. The rest is captured
        // by reference, which holds because the threads are joined before any of it goes away.
        threads.emplace_back([&, w] {
            for (int g = 0; g < gamesEach; ++g) {
                // Gives each game a score of its own, for example 304 for the fifth game of writer
                // 3, so that an entry can be matched with its recording below.
                const int score = w * 100 + g;
                const Kept kept =
                    keepGameInFolder(temp.path, finished(score), "score " + std::to_string(score) + "\n", christmas);
                EXPECT_FALSE(kept.warning) << *kept.warning;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    FolderStorage storage(temp.path);
    const Reading reading = readIndex(storage);
    ASSERT_FALSE(reading.warning);
    ASSERT_EQ(reading.index.entries.size(), static_cast<std::size_t>(writers * gamesEach));
    // Compares the score in the entry with the one in the recording's text. Had two games taken
    // the same name, one of them would find the other's keys here.
    for (const Entry& e : reading.index.entries) {
        EXPECT_EQ(slurp(temp.path / e.recording),
                  marked("score " + std::to_string(e.score) + "\n", e.score, 10, christmas))
            << e.recording;
    }
    std::size_t files = 0;
    // As many files as entries means that no recording lost its entry and no temporary file stayed
    // behind.
    for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(temp.path / "games")) ++files;
    EXPECT_EQ(files, reading.index.entries.size());
}

// `--scores` and the menu show the best 20, however many more are kept.
TEST(FameFolder, ScoresShowTheBestTwenty) {
    TempFolder temp;
    for (int score = 1; score <= 25; ++score) keepGameInFolder(temp.path, finished(score), "keys y\n", christmas);
    const Scores scores = scoresText(temp.path);
    EXPECT_EQ(std::count(scores.text.begin(), scores.text.end(), '\n'), 20);
    EXPECT_TRUE(scores.text.starts_with(" 1      25  ")) << scores.text;
    // Of the scores 1 to 25 the best twenty run from 25 down to 6, so the twentieth line must show
    // 6.
    EXPECT_NE(scores.text.find("\n20       6  "), std::string::npos) << scores.text;
    EXPECT_EQ(hallOfFame(temp.path).rows.size(), 20u);
}

// An index the player may read but not write: the game is still kept, beside it, and said to
// be; once the index is writable again the next game's keep takes it back in.
TEST(FameFolder, AReadOnlyIndexKeepsTheGameBesideItUntilItCanBeWritten) {
    TempFolder temp;
    keepGameInFolder(temp.path, finished(30), "keys a\n", christmas);
    const std::string before = slurp(temp.path / "scores");
    // The files were made by whoever runs the test, so they are handed to the player first. The
    // mode set next then binds their owner, and the folder itself stays writable.
    for (const auto& made : {temp.path, temp.path / "games", temp.path / "scores"}) ASSERT_TRUE(test::givePlayer(made));
    ::chmod((temp.path / "scores").c_str(), 0444);
    std::filesystem::create_directories(temp.path / "out");
    ASSERT_TRUE(test::givePlayer(temp.path / "out"));
    // The block reports through its status, with a different number for each check that failed,
    // and passes the recording's name on through a file in out/, since the test needs it
    // afterwards.
    const int status = test::asPlayer([&] {
        const Kept kept = keepGameInFolder(temp.path, finished(90), "keys b\n", christmas + 5);
        if (!kept.warning || kept.warning->find("this game is kept in '") == std::string::npos) return 1;
        if (kept.warning->find('\n') != std::string::npos) return 2;
        std::ofstream(temp.path / "out" / "name") << kept.recording;
        return kept.recording.empty() ? 3 : 0;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(slurp(temp.path / "scores"), before);
    const std::string name = slurp(temp.path / "out" / "name");
    EXPECT_EQ(slurp(temp.path / name), marked("keys b\n", 90, 10, christmas + 5));
    ::chmod((temp.path / "scores").c_str(), 0644);
    // The 90 was left beside the index, and this keep takes it in before placing its own 60. The
    // hall then reads 90, 60, 30, so the rank is 2 and not 1.
    const Kept next = keepGameInFolder(temp.path, finished(60), "keys c\n", christmas + 9);
    EXPECT_FALSE(next.warning) << *next.warning;
    EXPECT_EQ(next.rank, 2u);
    FolderStorage storage(temp.path);
    std::vector<std::string> names;
    for (const Entry& e : readIndex(storage).index.entries) names.push_back(e.recording);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], name);
}

// Where the index cannot be replaced whole (its folder closed to the player), or would grow
// past what is read back, it is left as it was, never emptied and rewritten where it stands;
// the game is still kept beside it.
TEST(FameFolder, AnIndexThatCannotBeReplacedWholeIsLeftAsItWas) {
    // Each case is a different reason why a new index cannot take the old one's place, told apart
    // by the part of the warning in says.
    struct Case {
        const char* what;
        bool closedFolder;
        std::size_t indexBytes;  // of the index before: padded to that size when not 0
        const char* says;
    };
    const Case cases[] = {
        {"a closed folder", true, 0, "its folder is not writable"},
        {"an index near its limit", false, (1 << 20) - 100, "longer than 1024 KiB"},
    };
    for (const Case& c : cases) {
        TempFolder temp;
        std::filesystem::create_directories(temp.path / "games");
        std::string index = "# quorevan hall of fame, version 1\n";
        // The scores run from 1000 to 1098, well below the 5000 kept later, so that game would go
        // in first if the index could be changed.
        for (int i = 0; i < 99; ++i) {
            index +=
                std::to_string(1000 + i) + " 1 colour 2026-01-01T00:00:00Z 1 games/g" + std::to_string(i) + ".txt R";
            // Read whole, but one game more would not be.
            if (i == 98 && c.indexBytes > index.size()) index += std::string(c.indexBytes - index.size() - 1, 'R');
            index += "\n";
        }
        std::ofstream(temp.path / "scores") << index;
        ::chmod((temp.path / "scores").c_str(), 0666);
        for (const auto& made : {temp.path, temp.path / "games", temp.path / "scores"}) {
            ASSERT_TRUE(test::givePlayer(made));
        }
        // Closes only the folder that holds the index; the file itself is open to writing and
        // games/ still takes the recording. A hall that fell back to rewriting the file in place
        // would thus succeed and be caught. The folder is opened again after the run, so that it
        // can be cleaned up.
        if (c.closedFolder) ::chmod(temp.path.c_str(), 0555);
        struct stat before {};
        ::stat((temp.path / "scores").c_str(), &before);
        const int status = test::asPlayer([&] {
            const Kept kept = keepGameInFolder(temp.path, finished(5000), "keys y\n", christmas);
            if (!kept.warning || kept.warning->find(c.says) == std::string::npos) return 1;
            if (kept.warning->find("this game is kept in '") == std::string::npos) return 2;
            return kept.recording.empty() ? 3 : 0;
        });
        ::chmod(temp.path.c_str(), 0700);
        EXPECT_EQ(status, 0) << c.what;
        // Compared inside EXPECT_TRUE so that a failure does not print both texts, one of which is
        // about a megabyte long.
        EXPECT_TRUE(slurp(temp.path / "scores") == index) << c.what;
        struct stat after {};
        ::stat((temp.path / "scores").c_str(), &after);
        // An unchanged inode shows that the file was not swapped for a copy with the same content.
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
    }
}

// A keep cut short by a kill between the recording and the index: the recording says what it
// holds, and the next keep takes it back; a file the hall did not write is left alone.
TEST(FameFolder, ARecordingTheIndexDoesNotNameIsTakenBack) {
    TempFolder temp;
    keepGameInFolder(temp.path, finished(30), "keys a\n", christmas);
    // The name and the mark agree: two seconds after 11:45:58 is 11:46:00. The file stands for a
    // game whose recording was stored but whose index entry was never written.
    std::ofstream(temp.path / "games" / "20261224-114600-1.txt") << marked("keys o\n", 70, 33, christmas + 2, 4);
    // Has no line saying what it holds, so nothing can be listed from it, and it must be neither
    // taken in nor removed.
    std::ofstream(temp.path / "games" / "notes.txt") << "mine\n";
    const Kept kept = keepGameInFolder(temp.path, finished(50), "keys n\n", christmas + 9);
    EXPECT_FALSE(kept.warning) << *kept.warning;
    // The recovered 70 is placed together with the new 50 and the old 30, which leaves the new
    // game second.
    EXPECT_EQ(kept.rank, 2u);
    FolderStorage storage(temp.path);
    const Index index = readIndex(storage).index;
    ASSERT_EQ(index.entries.size(), 3u);
    const Entry& back = index.entries[0];
    EXPECT_EQ(back.recording, "games/20261224-114600-1.txt");
    EXPECT_EQ(back.score, 70);
    EXPECT_EQ(back.sectors, 33);
    EXPECT_EQ(back.game, 4u);
    EXPECT_EQ(back.when, christmas + 2);
    // The mark holds no rating, so it is worked out anew from the score and the sectors.
    EXPECT_EQ(back.rating, quorevan::ratingFor(70, 33));
    EXPECT_EQ(slurp(temp.path / "games" / "notes.txt"), "mine\n");
}

// A game falling out lets go only of a plain file in the hall's own games/ folder: never
// through a linked folder or a linked recording, whatever the index names.
TEST(FameFolder, AGameFallingOutNeverDeletesThroughALink) {
    // Tests the link in both places, as the games/ folder itself and as one recording in it. A
    // check of the last part of the path alone would miss the first.
    for (const bool linkedFolder : {true, false}) {
        TempFolder temp;
        const auto elsewhere = temp.path / "elsewhere";
        const auto hall = temp.path / "hall";
        std::filesystem::create_directories(elsewhere);
        std::filesystem::create_directories(hall);
        std::ofstream(elsewhere / "victim.txt") << "precious\n";
        if (linkedFolder) {
            std::filesystem::create_directory_symlink(elsewhere, hall / "games");
        } else {
            std::filesystem::create_directories(hall / "games");
            std::filesystem::create_symlink(elsewhere / "victim.txt", hall / "games" / "victim.txt");
        }
        // The index names the file behind the link as the recording of its only game, with a score
        // the next game easily beats.
        std::ofstream(hall / "scores") << "# quorevan hall of fame, version 1\n"
                                          "1 1 colour 2026-01-01T00:00:00Z 1 games/victim.txt R\n";
        // The test calls keepGame directly to be able to allow a single game, which forces the old
        // one out. It therefore takes the writing lock itself; a value returned here would be the
        // reason the lock was not given.
        FolderStorage storage(hall);
        ASSERT_FALSE(storage.lockForWriting());
        const Kept kept = keepGame(storage, finished(500), "keys y\n", christmas, 1);
        EXPECT_EQ(kept.rank, 1u);
        EXPECT_EQ(readIndex(storage).index.entries.size(), 1u);
        EXPECT_EQ(slurp(elsewhere / "victim.txt"), "precious\n") << linkedFolder;
    }
}

}  // namespace
}  // namespace quorevan::fame
