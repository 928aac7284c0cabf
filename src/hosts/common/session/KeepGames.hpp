#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "hosts/common/fame/Keeper.hpp"
#include "hosts/common/session/Recorder.hpp"
#include "hosts/common/session/Session.hpp"

namespace quorevan::host {

// Where a finished game goes with its recording: the desktop's folder, the page's storage.
using KeepGame =
    std::function<fame::Kept(const fame::FinishedGame& game, std::string_view recording, std::int64_t now)>;

// The session's game-end hook for the hall of fame: the game the player just finished, with
// the session's recording up to this moment (what `recording` holds so far, closed as the
// recorder would close it), goes to `keep`, and what came of it to `told`. The recording then
// replays in the runner to this very game as the last that ends in it.
SessionHost::GameEnd keepFinishedGames(const StringSink& recording, const Recorder& recorder, KeepGame keep,
                                       std::function<void(const fame::Kept&)> told);

}  // namespace quorevan::host
