#include "hosts/common/fame/Folder.hpp"

#include <cerrno>
#include <cstring>

#include "hosts/common/files/Files.hpp"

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

FolderStorage::~FolderStorage() { files::unlockFolder(lock_); }

std::optional<std::string> FolderStorage::lockForWriting() {
    if (auto why = makeFolders(folder_ / "games")) return why;
    return files::lockFolder(folder_, lock_);
}

Storage::Text FolderStorage::read(const std::string& name) {
    files::SmallFile file = files::readSmallFile(folder_ / name, indexLimitBytes);
    return {std::move(file.contents), file.missing, std::move(file.error)};
}

Storage::Written FolderStorage::write(const std::string& name, std::string_view text) {
    if (auto error = files::replaceFile(folder_ / name, text)) return {Outcome::failed, *error};
    return {};
}

void FolderStorage::remove(const std::string& name) { files::removeName(folder_ / name); }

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
