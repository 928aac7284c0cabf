#pragma once

#include <cstddef>

#include "hosts/common/session/Recorder.hpp"
#include "hosts/common/session/Session.hpp"

namespace quorevan::web {

// The page keeps the best 20 games, recordings and all, in its local storage: a few megabytes
// at most, shared with the settings.
inline constexpr std::size_t pageKeptGames = 20;

// The session's game-end hook: the game goes to the page's hall of fame, the page hears of it
// (fame.js), and its recording is the one "share" links to.
host::SessionHost::GameEnd keepPageGames(const host::StringSink& recording, const host::Recorder& recorder);

}  // namespace quorevan::web
