#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hosts/common/keys/Gamepad.hpp"
#include "hosts/common/live/LiveHost.hpp"
#include "hosts/common/live/RenderedSound.hpp"
#include "hosts/common/settings/Choices.hpp"

namespace quorevan::web {

// The page's audio device (an AudioWorklet), fed from the game's thread.
class PageAudio final : public host::SampleDevice {
public:
    double taken() override;
    void push(std::span<const std::int16_t> samples) override;
    void rest(bool rest) override;
    void restart(std::int64_t position) override;
};

// The game in a browser tab: the page's clock, its sleep (through Asyncify, which gives the
// page its events meanwhile), its canvas and its touch pad, under the shared live host.
class WebHost final : public host::LivePlatform {
public:
    // A key typed or the tab shown again ends a sleep at once: a long one costs nothing.
    static constexpr int longestSleepMilliseconds = 1000;

    // `sound`: the page has an audio device.
    WebHost(const host::Choices& choices, bool sound);

    host::LiveHost& live() { return live_; }
    // The player's volume and speaker, from the next sample rendered on.
    void setSound(int volumePercent, host::Speaker speaker);

    std::int64_t steadyNanoseconds() override;
    void sleep(int ms) override;
    void present(const host::ShownPicture& picture) override;
    void padScreenChanged(host::PadScreen screen) override;
    int longestSleepMs() const override { return longestSleepMilliseconds; }

private:
    PageAudio audio_;
    std::unique_ptr<host::RenderedSound> sound_;
    host::LiveHost live_;
    bool shown_ = false;
    host::ShownPicture shownPicture_;
    std::vector<std::uint8_t> rgba_;
};

}  // namespace quorevan::web
