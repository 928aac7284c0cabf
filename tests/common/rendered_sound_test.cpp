// The speaker rendered on the game's own thread (the web page's way): fed ahead of the device
// but never past a wait's end, resting through a silence, woken by the next tone.
#include <gtest/gtest.h>

#include <vector>

#include "hosts/common/live/RenderedSound.hpp"

namespace quorevan::host {
namespace {

constexpr std::int64_t ms = 1'000'000;

struct FakeDevice final : SampleDevice {
    double played = 0.0;
    std::vector<std::int16_t> pushed;
    std::vector<bool> rests;
    std::vector<std::int64_t> restarts;
    double taken() override { return played; }
    void push(std::span<const std::int16_t> samples) override {
        pushed.insert(pushed.end(), samples.begin(), samples.end());
    }
    void rest(bool r) override { rests.push_back(r); }
    void restart(std::int64_t position) override { restarts.push_back(position); }
};

struct Samples final : LiveObserver {
    std::size_t count = 0;
    void samples(std::span<const std::int16_t> s) override { count += s.size(); }
};

TEST(RenderedSound, FeedsAheadOfTheDeviceButNeverPastTheWaitsEnd) {
    FakeDevice device;
    Samples heard;
    RenderedSound sound(device, 70, Speaker::clean, 0);
    sound.observe(&heard);
    sound.tone(440, 0, 100, 0);
    EXPECT_FALSE(sound.tend(0, 1'000'000));
    EXPECT_EQ(device.pushed.size(), static_cast<std::size_t>(RenderedSound::bufferSamples));
    EXPECT_EQ(heard.count, device.pushed.size());
    // The device played some: as much again, a request at a time; a wait's end holds it back.
    device.played = 1000;
    sound.tend(20 * ms, 2500);
    EXPECT_EQ(device.pushed.size(), 2500u);
    sound.tend(20 * ms, 1'000'000);
    EXPECT_EQ(device.pushed.size(), static_cast<std::size_t>(1000 + RenderedSound::bufferSamples));
    EXPECT_EQ(sound.tendWithinMs(), RenderedSound::tendEveryMs);
}

TEST(RenderedSound, RestsThroughASilenceAndTheNextToneWakesItOnRealTime) {
    FakeDevice device;
    RenderedSound sound(device, 70, Speaker::clean, 0);
    sound.tone(440, 0, 10, 0);
    // Played on past a second of silence, the device rests: the clock runs on by real time.
    std::optional<std::int64_t> rested;
    std::int64_t now = 0;
    for (int i = 0; i < 400 && !rested; ++i) {
        now += 10 * ms;
        device.played = static_cast<double>(samplesIn(now));
        rested = sound.tend(now, 1'000'000'000);
    }
    ASSERT_TRUE(rested);
    EXPECT_TRUE(sound.resting());
    EXPECT_EQ(device.rests, std::vector<bool>{true});
    EXPECT_FALSE(sound.tendWithinMs());
    const std::int64_t atRest = sound.clockSamples(now);
    const std::size_t pushed = device.pushed.size();
    EXPECT_FALSE(sound.tend(now + 500 * ms, 1'000'000'000));
    EXPECT_EQ(device.pushed.size(), pushed) << "nothing is fed while it rests";
    const std::int64_t later = now + 2'000 * ms;
    const std::int64_t clock = sound.clockSamples(later);
    EXPECT_NEAR(static_cast<double>(clock - atRest), static_cast<double>(samplesIn(2'000 * ms)), 1.0);
    const LiveSound::Queued woken = sound.tone(880, ticks32AtSample(clock), 10, later);
    ASSERT_TRUE(woken.wokeAt);
    EXPECT_EQ(device.rests, (std::vector<bool>{true, false}));
    EXPECT_EQ(device.restarts, std::vector<std::int64_t>{*woken.wokeAt});
    EXPECT_FALSE(sound.resting());
    // Suspending a playing device stops it; resuming starts it again.
    sound.suspend();
    sound.resume(5 * ms);
    EXPECT_EQ(device.rests, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
}  // namespace quorevan::host
