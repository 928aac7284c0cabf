#include "hosts/common/fame/Fame.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace quorevan::fame {

namespace {

constexpr std::string_view headingPrefix = "# quorevan hall of fame, version ";
constexpr int formatVersion = 1;

// The next word of a line, up to a space; the line keeps what follows the space.
std::string_view word(std::string_view& line) {
    const std::size_t space = line.find(' ');
    const std::string_view w = line.substr(0, space);
    line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    return w;
}

template <typename Number>
bool whole(std::string_view text, Number low, Number high, Number& into) {
    if (text.empty() || text[0] == '+') return false;
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) return false;
    into = value;
    return true;
}

bool parseStamp(std::string_view text, std::int64_t& when) {
    // YYYY-MM-DDTHH:MM:SSZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return false;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!whole(text.substr(0, 4), 1970, 9999, year) || !whole(text.substr(5, 2), 1, 12, month) ||
        !whole(text.substr(8, 2), 1, 31, day) || !whole(text.substr(11, 2), 0, 23, hour) ||
        !whole(text.substr(14, 2), 0, 59, minute) || !whole(text.substr(17, 2), 0, 60, second)) {
        return false;
    }
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    when = static_cast<std::int64_t>(timegm(&utc));
    // A date the writer would write otherwise (a leap second, the 31st of April) is no date:
    // read and written back, it would change.
    return utcStamp(when) == text;
}

bool holdsControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

// One game's line, or what is wrong with it.
std::variant<Entry, std::string> parseEntry(std::string_view line) {
    Entry e;
    if (!whole(word(line), -32768, 32767, e.score)) return "no score";
    if (!whole(word(line), 0, 32767, e.sectors)) return "no sector count";
    const std::string_view look = word(line);
    if (look != "colour" && look != "grey") return "neither colour nor grey";
    e.colour = look == "colour";
    if (!parseStamp(word(line), e.when)) return "no date";
    if (!whole(word(line), std::uint64_t{1}, UINT64_MAX, e.game)) return "no game number";
    const std::string_view name = word(line);
    if (!validRecordingName(name)) return "no recording name";
    e.recording = name;
    if (line.empty()) return "no rating";
    if (holdsControl(line)) return "its rating holds a control character";
    e.rating = line;
    return e;
}

}  // namespace

bool validRecordingName(std::string_view name) {
    constexpr std::string_view folder = "games/";
    if (!name.starts_with(folder)) return false;
    const std::string_view file = name.substr(folder.size());
    if (file.empty() || file[0] == '.' || file.size() > 100) return false;
    return std::all_of(file.begin(), file.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
    });
}

std::variant<Index, Damage> parseIndex(std::string_view text) {
    Index index;
    bool headed = false;
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find('\0') != std::string_view::npos) return Damage{number, "it holds a zero byte"};
        if (!headed) {
            if (line.empty()) continue;
            if (!line.starts_with(headingPrefix))
                return Damage{number, "it does not start with '# quorevan hall of fame'"};
            const std::string_view version = line.substr(headingPrefix.size());
            const bool digits = !version.empty() && std::all_of(version.begin(), version.end(),
                                                                [](char c) { return c >= '0' && c <= '9'; });
            if (!digits) return Damage{number, "its version '" + shown(version, 24) + "' is not a number"};
            std::uint64_t found = 0;
            if (!whole(version, std::uint64_t{0}, UINT64_MAX, found)) found = UINT64_MAX;
            if (found == 0) return Damage{number, "its version is 0, which no quorevan writes"};
            if (found != formatVersion) {
                return Damage{number, "it is version " + shown(version, 24) +
                                          ", from a newer quorevan (this one reads version " +
                                          std::to_string(formatVersion) + ")"};
            }
            headed = true;
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        auto entry = parseEntry(line);
        if (auto* why = std::get_if<std::string>(&entry)) return Damage{number, *why};
        index.entries.push_back(std::move(std::get<Entry>(entry)));
    }
    // Kept best first whatever order the lines came in.
    std::stable_sort(index.entries.begin(), index.entries.end(), ranksAbove);
    return index;
}

std::string formatIndex(const Index& index) {
    std::string out = std::string(headingPrefix) + std::to_string(formatVersion) + "\n";
    out += "# score sectors colour|grey date game recording rating, best first\n";
    for (const Entry& e : index.entries) {
        out += std::to_string(e.score) + ' ' + std::to_string(e.sectors) + ' ' + (e.colour ? "colour" : "grey") + ' ' +
               utcStamp(e.when) + ' ' + std::to_string(e.game) + ' ' + e.recording + ' ' + e.rating + '\n';
    }
    return out;
}

bool ranksAbove(const Entry& a, const Entry& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.sectors != b.sectors) return a.sectors > b.sectors;
    return a.when < b.when;
}

std::size_t place(Index& index, Entry entry, std::size_t keep, std::vector<Entry>& dropped) {
    auto& entries = index.entries;
    // Behind every game it does not beat: an equal game already there keeps its place.
    const auto at = std::upper_bound(entries.begin(), entries.end(), entry,
                                     [](const Entry& a, const Entry& b) { return ranksAbove(a, b); });
    const std::size_t rank = static_cast<std::size_t>(at - entries.begin()) + 1;
    entries.insert(at, std::move(entry));
    while (entries.size() > keep) {
        dropped.push_back(std::move(entries.back()));
        entries.pop_back();
    }
    return rank <= keep ? rank : 0;
}

std::string localDate(std::int64_t when) {
    const auto t = static_cast<std::time_t>(when);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::string utcStamp(std::int64_t when) {
    const auto t = static_cast<std::time_t>(when);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string shown(std::string_view text, std::size_t most) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        std::string one(1, c);
        // Nothing a terminal would act on reaches it: controls, and every byte past ASCII.
        if (byte < 0x20 || byte >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            one = escaped;
        } else if (c == '\\') {
            one = "\\\\";
        }
        if (out.size() + one.size() > most) {
            // Cut, and seen to be cut.
            while (out.size() + 3 > most && !out.empty()) out.pop_back();
            return out + std::string(std::min<std::size_t>(3, most), '.');
        }
        out += one;
    }
    return out;
}

std::string scoresLine(std::size_t rank, const Entry& e, std::string_view path) {
    const std::string rating = shown(e.rating, scoresRatingColumns);
    char text[160];
    std::snprintf(text, sizeof text, "%2zu  %6d  %-24s  %5d sectors  %-6s  %s  ", rank, e.score, rating.c_str(),
                  e.sectors, e.colour ? "colour" : "grey", localDate(e.when).c_str());
    return text + shown(path);
}

std::vector<Row> rows(const Index& index, std::size_t count) {
    std::vector<Row> out;
    for (std::size_t i = 0; i < index.entries.size() && i < count; ++i) {
        const Entry& e = index.entries[i];
        char line[64];
        // 2 + 1 + 6 + 1 + 24: the longest rating leaves two of the menu's columns.
        std::snprintf(line, sizeof line, "%2zu %6d %s", i + 1, e.score, e.rating.c_str());
        out.push_back(
            {i + 1, std::string(line).substr(0, rowColumns),
             std::to_string(e.sectors) + " sectors, " + (e.colour ? "colour" : "grey") + ", " + localDate(e.when),
             e.recording});
    }
    return out;
}

}  // namespace quorevan::fame
