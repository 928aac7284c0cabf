#include "hosts/common/fame/Folder.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "hosts/common/files/Files.hpp"
#include "hosts/common/files/System.hpp"

namespace quorevan::fame {

namespace {

// The index is a line a game: far below this.
constexpr std::size_t indexLimitBytes = 1 << 20;

// Each missing folder on the way, made for the player alone.
std::optional<std::string> makeFolders(const std::filesystem::path& folder) {
    std::filesystem::path at;
    for (const auto& part : folder) {
        at /= part;
        if (!files::makeFolder(at)) return "cannot make the folder '" + at.string() + "': " + std::strerror(errno);
    }
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return "'" + folder.string() + "' is no folder";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> FolderStorage::lockForWriting() {
    if (auto why = makeFolders(folder_ / "games")) return why;
    return lock_.take(folder_);
}

Storage::Text FolderStorage::read(const std::string& name) {
    files::SmallFile file = files::readSmallFile(folder_ / name, indexLimitBytes);
    return {std::move(file.contents), file.missing, std::move(file.error)};
}

Storage::Written FolderStorage::write(const std::string& name, std::string_view text) {
    const std::filesystem::path path = folder_ / name;
    // What could not be read back is never written.
    if (name == indexName && text.size() > indexLimitBytes) {
        return {Outcome::failed, "cannot write '" + path.string() + "': it would be " +
                                     files::tooLongFor(indexLimitBytes) + ", more than is read back"};
    }
    if (auto why = files::replaceWhole(path, text))
        return {Outcome::failed, "cannot write '" + path.string() + "': " + *why};
    return {};
}

std::vector<std::string> FolderStorage::recordings() {
    std::vector<std::string> names;
    for (const std::string& leaf : files::plainFilesIn(folder_ / "games")) {
        std::string name = "games/" + leaf;
        if (validRecordingName(name)) names.push_back(std::move(name));
    }
    // In the order they were made: their names start with the date.
    std::sort(names.begin(), names.end());
    return names;
}

// Only a plain file of ours inside our own games/ folder: never through a link (a linked games/
// or a linked recording leads elsewhere), never another's file.
void FolderStorage::remove(const std::string& name) {
    if (!validRecordingName(name)) return;
    files::removeOwnPlainFile(folder_ / "games", name.substr(std::string_view("games/").size()));
}

bool FolderStorage::exists(const std::string& name) { return files::nameTaken(folder_ / name); }

Kept keepGameInFolder(const std::optional<std::filesystem::path>& folder, const FinishedGame& game,
                      std::string_view recording, std::int64_t now) {
    Kept kept;
    if (!folder) {
        kept.warning = "cannot keep this game in the hall of fame: neither XDG_DATA_HOME nor HOME is set";
        return kept;
    }
    FolderStorage storage(*folder);
    if (auto why = storage.lockForWriting()) {
        kept.warning = "cannot keep this game in the hall of fame: " + *why;
        return kept;
    }
    return keepGame(storage, game, recording, now, keptGames);
}

Kept FolderHall::keep(const FinishedGame& game, std::string_view recording, std::int64_t now) {
    return keepGameInFolder(folder_, game, recording, now);
}

Reading FolderHall::read() {
    if (!folder_) return {{}, "no hall of fame: neither XDG_DATA_HOME nor HOME is set"};
    FolderStorage storage(*folder_);
    return readIndex(storage);
}

Storage::Text FolderHall::recording(const std::string& name) {
    if (!folder_ || !validRecordingName(name)) return {{}, true, std::nullopt};
    FolderStorage storage(*folder_);
    return storage.read(name);
}

Shown hallOfFame(const std::filesystem::path& folder) {
    FolderStorage storage(folder);
    Reading reading = readIndex(storage);
    Shown shown{rows(reading.index), std::move(reading.warning)};
    for (Row& row : shown.rows) row.recording = storage.where(row.recording);
    return shown;
}

Scores scoresText(const std::filesystem::path& folder) {
    FolderStorage storage(folder);
    Reading reading = readIndex(storage);
    Scores scores;
    scores.warning = std::move(reading.warning);
    for (std::size_t i = 0; i < reading.index.entries.size() && i < shownGames; ++i) {
        const Entry& e = reading.index.entries[i];
        scores.text += scoresLine(i + 1, e, storage.where(e.recording)) + "\n";
    }
    return scores;
}

}  // namespace quorevan::fame
