#include "hosts/common/session/KeepGames.hpp"

#include <ctime>
#include <string>

namespace quorevan::host {

SessionHost::GameEnd keepFinishedGames(const StringSink& recording, const Recorder& recorder, KeepGame keep,
                                       std::function<void(const fame::Kept&)> told) {
    return [&recording, &recorder, keep = std::move(keep), told = std::move(told)](const GameState& g, const Machine& m,
                                                                                   std::uint64_t game) {
        const std::string whole = recording.text + recorder.closing();
        const fame::Kept kept =
            keep(fame::finishedGame(g, m, game), whole, static_cast<std::int64_t>(std::time(nullptr)));
        if (told) told(kept);
    };
}

}  // namespace quorevan::host
