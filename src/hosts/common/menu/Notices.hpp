#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hosts/common/live/LiveHost.hpp"
#include "hosts/common/live/PortLayer.hpp"

namespace quorevan::host {

// The port's own line over the top of the picture for a few seconds (a new place in the hall of
// fame, a screenshot saved, a recording stopped): seen in fullscreen and on the page alike, and
// never in the game's picture itself.
class Notices final : public PortLayer {
public:
    static constexpr std::int64_t shownNanoseconds = 4'000'000'000;

    explicit Notices(LiveHost& live) : live_(live) {}

    // Shown from now, in capitals, over any notice before it.
    void show(std::string_view line);
    // What is shown now; empty for nothing.
    std::string shown() const;

    void overlay(ShownPicture& picture) override;

private:
    LiveHost& live_;
    std::string line_;
    std::int64_t until_ = 0;
};

}  // namespace quorevan::host
