#include "hosts/common/fame/Folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
        if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) {
            return "cannot make the folder '" + at.string() + "': " + std::strerror(errno);
        }
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "'" + folder.string() + "' is no folder";
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> fameFolder(const std::function<const char*(const char*)>& environment) {
    const char* data = environment("XDG_DATA_HOME");
    // The base directory rules ignore a relative XDG path.
    if (data != nullptr && data[0] == '/') return std::filesystem::path(data) / "quorevan";
    const char* home = environment("HOME");
    if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / ".local" / "share" / "quorevan";
    return std::nullopt;
}

FolderStorage::~FolderStorage() {
    // Closing the folder lets go of its lock.
    if (lock_ >= 0) ::close(lock_);
}

std::optional<std::string> FolderStorage::lockForWriting() {
    if (auto why = makeFolders(folder_ / "games")) return why;
    lock_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ < 0) return "cannot open the folder '" + folder_.string() + "': " + std::strerror(errno);
    while (::flock(lock_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        return "cannot lock the folder '" + folder_.string() + "': " + std::strerror(errno);
    }
    return std::nullopt;
}

Storage::Text FolderStorage::read(const std::string& name) {
    files::SmallFile file = files::readSmallFile(folder_ / name, indexLimitBytes);
    return {std::move(file.contents), file.missing, std::move(file.error)};
}

Storage::Written FolderStorage::write(const std::string& name, std::string_view text) {
    if (auto error = files::replaceFile(folder_ / name, text)) return {Outcome::failed, *error};
    return {};
}

void FolderStorage::remove(const std::string& name) { ::unlink((folder_ / name).c_str()); }

bool FolderStorage::exists(const std::string& name) {
    struct stat st {};
    return ::lstat((folder_ / name).c_str(), &st) == 0 || errno != ENOENT;
}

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
