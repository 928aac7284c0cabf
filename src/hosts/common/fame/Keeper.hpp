#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/fame/Fame.hpp"

namespace quorevan {
struct GameState;
struct Machine;
}  // namespace quorevan

namespace quorevan::fame {

// The index's name in its storage; each recording is `games/NAME`.
inline constexpr std::string_view indexName = "scores";

// Where the hall lives: a folder of files on the desktop, local storage in the page.
class Storage {
public:
    struct Text {
        std::string text;
        bool missing = false;              // nothing by that name: no error
        std::optional<std::string> error;  // one line for the player
    };
    enum class Outcome { written, full, failed };
    struct Written {
        Outcome outcome = Outcome::written;
        std::string error;  // one line, unless written
    };

    virtual Text read(const std::string& name) = 0;
    // Every recording there is, as "games/NAME": those the index does not name are taken back
    // into it if they say what they hold (a keep cut short by a kill).
    virtual std::vector<std::string> recordings() { return {}; }
    // The whole text or nothing: a reader never sees half of it. `full` when there is no room
    // for it (the page's storage), which making room may cure.
    virtual Written write(const std::string& name, std::string_view text) = 0;
    // Lets go of a recording the hall wrote; anything else by that name stays.
    virtual void remove(const std::string& name) = 0;
    virtual bool exists(const std::string& name) = 0;
    // The name as the player finds it: a path, or the key in local storage.
    virtual std::string where(const std::string& name) const = 0;

protected:
    ~Storage() = default;
};

// What the game's end tells the hall.
struct FinishedGame {
    int score = 0;
    int sectors = 0;
    bool colour = true;
    std::uint64_t game = 1;  // games begun since the launch the recording starts at
};

// The game that just ended, as the session's game-end hook sees it.
FinishedGame finishedGame(const GameState& g, const Machine& m, std::uint64_t game);

struct Kept {
    std::size_t rank = 0;   // from 1; 0 when the game is not among the kept
    std::string recording;  // its name, when written
    // One line for the player: the hall could not be read or written, or had to let games go.
    std::optional<std::string> warning;
    bool full = false;  // the storage had no room for all the games it kept
};

// The comment line that ends every recording the hall keeps, saying what game it holds; what
// follows it is the entry's own fields (score, sectors, look, date, game).
inline constexpr std::string_view keptMark = "# kept in the hall of fame: ";
std::string keptLine(const Entry& entry);
// The entry a kept recording `name` says it holds, or none when it says nothing.
std::optional<Entry> keptEntry(std::string_view recording, const std::string& name);

// Keeps a finished game among the best `keep`, with its recording (the session so far, closed,
// and its keptLine): re-reads the index, takes back the recordings it does not name, places the
// game, writes its recording and then the index, and lets go of the recordings of games that fell
// out. A damaged or unreadable index is never written: the recording is still kept and the
// warning names it; so it is when the index cannot be written. When the storage is full the worst games
// make room for better ones, down to none; a game worse than all that fit is not kept.
// Two hosts must not keep at once in one storage (the desktop's folder holds a lock for it).
Kept keepGame(Storage& storage, const FinishedGame& game, std::string_view recording, std::int64_t now,
              std::size_t keep);

// The index for showing; a damaged or unreadable one gives the warning and no games.
struct Reading {
    Index index;
    std::optional<std::string> warning;
};
Reading readIndex(Storage& storage);

// The hall of fame as a session keeps, shows and plays it back, whatever it is kept in (the
// desktop's folder, the page's local storage).
class Hall {
public:
    virtual Kept keep(const FinishedGame& game, std::string_view recording, std::int64_t now) = 0;
    virtual Reading read() = 0;
    // A kept game's recording by the name its row gives.
    virtual Storage::Text recording(const std::string& name) = 0;

protected:
    ~Hall() = default;
};

}  // namespace quorevan::fame
