#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/fame/Keeper.hpp"
#include "hosts/common/files/Files.hpp"

namespace quorevan::fame {

// How many games the desktop keeps, recordings and all: the 20 shown and as many again four
// times over, so a game that falls out of sight is not gone at once, while the folder stays a
// few megabytes however long one plays.
inline constexpr std::size_t keptGames = 100;

// `$XDG_DATA_HOME/quorevan`, or `~/.local/share/quorevan`; none without either.
std::optional<std::filesystem::path> fameFolder(const std::function<const char*(const char*)>& environment);

// The hall of fame as files: `scores` and `games/NAME` in the folder, each written whole
// through a temporary and a rename.
class FolderStorage final : public Storage {
public:
    explicit FolderStorage(std::filesystem::path folder) : folder_(std::move(folder)) {}
    FolderStorage(const FolderStorage&) = delete;
    FolderStorage& operator=(const FolderStorage&) = delete;
    ~FolderStorage() = default;

    // Makes the folder (only for the player: 0700) and takes its lock, waiting for another
    // instance that holds it; the error's one line, or nothing.
    std::optional<std::string> lockForWriting();

    Text read(const std::string& name) override;
    std::vector<std::string> recordings() override;
    Written write(const std::string& name, std::string_view text) override;
    void remove(const std::string& name) override;
    bool exists(const std::string& name) override;
    std::string where(const std::string& name) const override { return (folder_ / name).string(); }

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    files::FolderLock lock_;
};

// Keeps the game in the folder (under its lock), among the best keptGames; with no folder
// (no home), only the warning.
Kept keepGameInFolder(const std::optional<std::filesystem::path>& folder, const FinishedGame& game,
                      std::string_view recording, std::int64_t now);

// The hall of fame in its folder (none: no home, and nothing is kept).
class FolderHall final : public Hall {
public:
    explicit FolderHall(std::optional<std::filesystem::path> folder) : folder_(std::move(folder)) {}
    Kept keep(const FinishedGame& game, std::string_view recording, std::int64_t now) override;
    Reading read() override;
    Storage::Text recording(const std::string& name) override;
    const std::optional<std::filesystem::path>& folder() const { return folder_; }

private:
    std::optional<std::filesystem::path> folder_;
};

// The menu's hall: the best 20 as rows, each row's `recording` the path of its file (to watch it
// as --play does), and the warning should the index be damaged or unreadable.
struct Shown {
    std::vector<Row> rows;
    std::optional<std::string> warning;
};
Shown hallOfFame(const std::filesystem::path& folder);

// `quorevan --scores`: the best 20, one a line, and the warning should the index be damaged.
struct Scores {
    std::string text;
    std::optional<std::string> warning;
};
Scores scoresText(const std::filesystem::path& folder);

}  // namespace quorevan::fame
