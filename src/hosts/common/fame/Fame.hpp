#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorevan::fame {

// How many games the menu and `quorevan --scores` show.
inline constexpr std::size_t shownGames = 20;

// One finished game. Its recording holds the session's keys from the launch up to this
// game's end, so the runner replays it to this very game as the last that ends in it.
struct Entry {
    int score = 0;
    int sectors = 0;
    std::string rating;
    bool colour = true;
    std::int64_t when = 0;   // the end of the game, in seconds since 1970 (UTC)
    std::uint64_t game = 1;  // which game of the recording: the runner's count
    std::string recording;   // "games/NAME", beside the index
};

// The games kept, best first.
struct Index {
    std::vector<Entry> entries;
};

// A line of the index that is not one this version writes.
struct Damage {
    std::size_t line = 0;
    std::string message;
};

// The index as text, one game a line after its heading:
//   # quorevan hall of fame, version 1
//   SCORE SECTORS colour|grey YYYY-MM-DDTHH:MM:SSZ GAME games/NAME RATING...
// Blank lines and other `#` lines are read past. An empty text is an empty index.
std::variant<Index, Damage> parseIndex(std::string_view text);
std::string formatIndex(const Index& index);

// The order of the hall: the higher score, then more sectors, then the earlier game.
bool ranksAbove(const Entry& a, const Entry& b);
// Puts the entry in its place, behind the games it does not beat; games past the first `keep`
// go into `dropped`, the new one among them when it does not make it. Its rank from 1, or 0.
std::size_t place(Index& index, Entry entry, std::size_t keep, std::vector<Entry>& dropped);

// A recording's name as the index gives it: only `games/` and a plain file name.
bool validRecordingName(std::string_view name);

// "2026-12-24 12:45" in the local time of this machine.
std::string localDate(std::int64_t when);
// "2026-12-24T11:45:58Z".
std::string utcStamp(std::int64_t when);

// `text` as a terminal may be shown it: control bytes and bytes past ASCII as `\xNN`, a
// backslash doubled, cut to `most` bytes with "..." at the end when longer.
std::string shown(std::string_view text, std::size_t most = SIZE_MAX);

// The width of `quorevan --scores`'s rating column: a longer rating is cut to it.
inline constexpr std::size_t scoresRatingColumns = 24;
// A row of `quorevan --scores`: rank, score, rating, sectors, colour or grey, date, and where
// the recording is (`path`).
std::string scoresLine(std::size_t rank, const Entry& entry, std::string_view path);

// The hall as a menu shows it, with no device in it.
inline constexpr std::size_t rowColumns = 36;
struct Row {
    std::size_t rank = 0;
    std::string line;       // rank, score and rating, in rowColumns at most
    std::string detail;     // "310 sectors, colour, 2026-12-24 12:45"
    std::string recording;  // the entry's recording name, to watch or share it
};
std::vector<Row> rows(const Index& index, std::size_t count = shownGames);

}  // namespace quorevan::fame
