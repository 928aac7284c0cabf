#include "hosts/common/fame/Keeper.hpp"

#include <algorithm>
#include <ctime>
#include <optional>
#include <vector>

#include "flight/Machine.hpp"
#include "flow/Program.hpp"

namespace quorevan::fame {

namespace {

// games/YYYYMMDD-HHMMSS-N.txt by the game's end in UTC, N the first not taken.
std::string freshName(Storage& storage, const Index& index, std::int64_t now) {
    const auto t = static_cast<std::time_t>(now);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    for (int n = 1;; ++n) {
        const std::string name = "games/" + std::string(stamp) + "-" + std::to_string(n) + ".txt";
        const bool listed = std::any_of(index.entries.begin(), index.entries.end(),
                                        [&](const Entry& e) { return e.recording == name; });
        if (!listed && !storage.exists(name)) return name;
    }
}

// Why the index cannot be used, or nothing.
std::optional<std::string> readInto(Storage& storage, Index& index) {
    const std::string name(indexName);
    const Storage::Text read = storage.read(name);
    if (read.error) return "cannot read the hall of fame: " + *read.error;
    if (read.missing) return std::nullopt;
    auto parsed = parseIndex(read.text);
    if (const auto* damage = std::get_if<Damage>(&parsed)) {
        return "the hall of fame '" + storage.where(name) + "' is damaged at line " + std::to_string(damage->line) +
               " (" + damage->message + ")";
    }
    index = std::move(std::get<Index>(parsed));
    return std::nullopt;
}

bool listed(const Index& index, const std::string& recording) {
    return std::any_of(index.entries.begin(), index.entries.end(),
                       [&](const Entry& e) { return e.recording == recording; });
}

// Recordings that the index does not name but that say what they hold go back in their place.
void takeBack(Storage& storage, Index& index, std::size_t keep, std::vector<Entry>& dropped) {
    for (const std::string& name : storage.recordings()) {
        if (!validRecordingName(name) || listed(index, name)) continue;
        const Storage::Text read = storage.read(name);
        if (read.error || read.missing) continue;
        if (auto entry = keptEntry(read.text, name)) place(index, std::move(*entry), keep, dropped);
    }
}

}  // namespace

std::string keptLine(const Entry& e) {
    return std::string(keptMark) + std::to_string(e.score) + ' ' + std::to_string(e.sectors) + ' ' +
           (e.colour ? "colour" : "grey") + ' ' + utcStamp(e.when) + ' ' + std::to_string(e.game) + '\n';
}

std::optional<Entry> keptEntry(std::string_view recording, const std::string& name) {
    // The last line says it.
    while (recording.ends_with('\n')) recording.remove_suffix(1);
    const std::size_t start = recording.rfind('\n');
    std::string_view line = recording.substr(start == std::string_view::npos ? 0 : start + 1);
    if (!line.starts_with(keptMark)) return std::nullopt;
    line.remove_prefix(keptMark.size());
    // Read as an index line is, with its name and a rating to come.
    const std::string asLine = std::string(line) + ' ' + name + " -";
    auto parsed = parseIndex(std::string("# quorevan hall of fame, version 1\n") + asLine + "\n");
    auto* index = std::get_if<Index>(&parsed);
    if (index == nullptr || index->entries.size() != 1) return std::nullopt;
    Entry e = std::move(index->entries.front());
    e.rating = ratingFor(e.score, e.sectors);
    return e;
}

FinishedGame finishedGame(const GameState& g, const Machine& m, std::uint64_t game) {
    return {g.score, g.sectors, m.screen.mode() != DisplayMode::grey, game};
}

Reading readIndex(Storage& storage) {
    Reading reading;
    reading.warning = readInto(storage, reading.index);
    if (reading.warning) reading.index = {};
    return reading;
}

Kept keepGame(Storage& storage, const FinishedGame& game, std::string_view recording, std::int64_t now,
              std::size_t keep) {
    Kept kept;
    Index index;
    const std::optional<std::string> unusable = readInto(storage, index);
    const std::string name = freshName(storage, index, now);

    Entry entry;
    entry.score = game.score;
    entry.sectors = game.sectors;
    entry.rating = ratingFor(game.score, game.sectors);
    entry.colour = game.colour;
    entry.when = now;
    entry.game = game.game;
    entry.recording = name;
    // What it holds, so that the hall can take it back should the index never name it.
    const std::string marked = std::string(recording) + keptLine(entry);

    if (unusable) {
        // Nothing is lost: the recording is kept beside the index, which stays as it is.
        const Storage::Written w = storage.write(name, marked);
        if (w.outcome == Storage::Outcome::written) {
            kept.recording = name;
            kept.warning =
                *unusable + ": it is left as it is, and this game is kept in '" + storage.where(name) + "' only";
        } else {
            kept.warning = *unusable + ", and this game could not be kept either: " + w.error;
        }
        return kept;
    }

    std::vector<Entry> dropped;
    takeBack(storage, index, keep, dropped);
    if (place(index, entry, keep, dropped) == 0) return kept;

    bool keepNew = true;
    bool recordingWritten = false;
    for (;;) {
        Storage::Written w;
        if (keepNew && !recordingWritten) {
            w = storage.write(name, marked);
            recordingWritten = w.outcome == Storage::Outcome::written;
        }
        if (!keepNew || recordingWritten) {
            w = storage.write(std::string(indexName), formatIndex(index));
            if (w.outcome == Storage::Outcome::written) break;
        }
        if (w.outcome == Storage::Outcome::failed && recordingWritten) {
            // The index cannot be written: the recording stays, and says what it holds, so a
            // later keep takes it back.
            kept.recording = name;
            kept.warning = "cannot write the hall of fame: " + w.error + "; this game is kept in '" +
                           storage.where(name) + "' only";
            return kept;
        }
        if (w.outcome == Storage::Outcome::failed || index.entries.empty()) {
            if (recordingWritten) storage.remove(name);
            kept.warning = "cannot keep this game in the hall of fame: " +
                           (w.error.empty() ? std::string("there is no room at all") : w.error);
            return kept;
        }
        // No room: the worst game kept makes room for the better ones.
        const Entry worst = std::move(index.entries.back());
        index.entries.pop_back();
        kept.full = true;
        if (worst.recording == name) {
            keepNew = false;
            if (recordingWritten) storage.remove(name);
            recordingWritten = false;
        } else if (!listed(index, worst.recording)) {
            storage.remove(worst.recording);
        }
    }
    for (const Entry& gone : dropped) {
        if (!listed(index, gone.recording)) storage.remove(gone.recording);
    }
    if (keepNew) {
        kept.recording = name;
        const auto at = std::find_if(index.entries.begin(), index.entries.end(),
                                     [&](const Entry& e) { return e.recording == name; });
        kept.rank = static_cast<std::size_t>(at - index.entries.begin()) + 1;
    }
    if (kept.full) {
        const std::size_t n = index.entries.size();
        const std::string best = n == 1 ? "the best game is" : "the best " + std::to_string(n) + " games are";
        if (keepNew) {
            kept.warning = "the storage is full: only " + best + " kept";
        } else {
            kept.warning =
                "the storage is full: this game is not kept (" + (n == 0 ? "no game fits)" : "only " + best + " kept)");
        }
    }
    return kept;
}

}  // namespace quorevan::fame
