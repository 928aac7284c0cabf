#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "hosts/common/fame/Keeper.hpp"

namespace quorevan::web {

// The page keeps the best 20 games, recordings and all, in its local storage: a few megabytes
// at most, shared with the settings.
inline constexpr std::size_t pageKeptGames = 20;

// The hall of fame in the page's local storage, as the session keeps and shows it; the last
// game's recording is the one "share" links to (fame.js).
class PageHall final : public fame::Hall {
public:
    fame::Kept keep(const fame::FinishedGame& game, std::string_view recording, std::int64_t now) override;
    fame::Reading read() override;
    fame::Storage::Text recording(const std::string& name) override;
};

// The page's own hall hears of a game kept (a warning once a page: a full storage stays full).
void tellPageKept(const fame::Kept& kept);

}  // namespace quorevan::web
