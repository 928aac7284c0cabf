#include <gtest/gtest.h>

#include "hosts/common/sound/SoundClock.hpp"
#include "hosts/common/sound/SpeakerSignal.hpp"

namespace quorevan::host {
namespace {

constexpr std::int64_t ms = 1'000'000;

TEST(SoundClock, NanosecondsAndSamples) {
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 0},      {10 * ms, 480}, {1'000'000'000, 48000},
        {20'833, 0}, {20'834, 1},    {3'600'000'000'000'000, 172'800'000'000}};
    for (const auto& [ns, samples] : cases) EXPECT_EQ(samplesIn(ns), samples) << ns;
    for (const std::int64_t samples : {0LL, 1LL, 479LL, 480LL, 48001LL, 1'000'000'000'000LL}) {
        EXPECT_EQ(samplesIn(nanosecondsFor(samples)), samples) << samples;
        EXPECT_EQ(samplesIn(nanosecondsFor(samples) - 1), samples - 1) << samples;
    }
}

TEST(SoundClock, FollowsTheDeviceAndNeverRunsARequestAhead) {
    SoundClock clock(960, 480, 250 * ms);
    clock.rendered(4800, 100 * ms);
    struct Case {
        std::int64_t at;
        std::int64_t samples;
    };
    const Case cases[] = {
        {100 * ms, 4800 + 960},                        // at the request: the lead ahead of what was rendered
        {105 * ms, 4800 + 960 + 240},                  // runs on with real time between requests
        {110 * ms, 4800 + 960 + 480},                  // one request's worth
        {150 * ms, 4800 + 960 + 480},                  // then waits for the device
        {99 * ms, 4800 + 960},                         // a look from just before the request
        {350 * ms + 10 * ms, 4800 + 960 + 480 + 480},  // a device silent past the stall limit no longer holds it
    };
    for (const Case& c : cases) EXPECT_EQ(clock.samplesAt(c.at), c.samples) << c.at;
}

TEST(SoundClock, ARestingDeviceLeavesTheClockToRealTimeAndWakesWhereItCame) {
    SoundClock clock(960, 480, 250 * ms);
    clock.rendered(4800, 100 * ms);
    // Resting 5 ms after the last request: from there on real time alone, with no stall.
    clock.rest(105 * ms);
    EXPECT_TRUE(clock.resting());
    const std::int64_t atRest = 4800 + 960 + 240;
    EXPECT_EQ(clock.samplesAt(105 * ms), atRest);
    EXPECT_EQ(clock.samplesAt(155 * ms), atRest + 2400);
    EXPECT_EQ(clock.samplesAt(1105 * ms), atRest + 48000);  // a second on, exactly a second's samples
    // Woken 2 s on: the device renders from the reading less the lead, so a tone queued at the
    // reading lies the lead ahead of it, as ever; the clock then follows the device again.
    const std::int64_t reading = atRest + 96000;
    EXPECT_EQ(clock.wake(2105 * ms), reading - 960);
    EXPECT_FALSE(clock.resting());
    EXPECT_EQ(clock.samplesAt(2105 * ms), reading);
    EXPECT_EQ(clock.samplesAt(2200 * ms), reading + 480);  // waits for the device's first request
    clock.rendered(reading - 960 + 480, 2210 * ms);
    EXPECT_EQ(clock.samplesAt(2210 * ms), reading + 480);
}

TEST(SoundClock, ToneQueuedWhenItsWaitEndsIsStillAheadOfTheDevice) {
    // Requests of 480 samples come every 10 ms, sometimes late; the game wakes the moment its
    // clock reaches a tone's start and must find that start not yet rendered.
    SoundClock clock(960, 480, 250 * ms);
    std::int64_t rendered = 0;
    std::int64_t now = 0;
    std::int64_t last = 0;
    clock.rendered(rendered, now);
    for (int request = 0; request < 2000; ++request) {
        const std::int64_t next = now + 10 * ms + (request % 7 == 0 ? 4 * ms : 0);
        for (std::int64_t t = now; t < next; t += ms / 4) {
            const std::int64_t samples = clock.samplesAt(t);
            ASSERT_GE(samples, last);  // never backwards
            last = samples;
            const std::int64_t ticks32 = ticks32AtSample(samples);
            ASSERT_GE(sampleAtTicks32(ticks32), rendered + 480) << request;
        }
        now = next;
        rendered += 480;
        clock.rendered(rendered, now);
    }
}

TEST(SoundClock, LeadGrowsWhenTheGameFellBehindUpToALimit) {
    SoundClock clock(960, 480, 250 * ms);
    clock.rendered(10000, 0);
    const std::int64_t leads[] = {1440, 1920, 2400, 2400};
    std::int64_t last = clock.samplesAt(0);
    for (const std::int64_t lead : leads) {
        clock.lengthenLead(480, 2400);
        EXPECT_EQ(clock.lead(), lead);
        EXPECT_EQ(clock.samplesAt(0), 10000 + lead);
        EXPECT_GE(clock.samplesAt(0), last);  // ahead, never back
        last = clock.samplesAt(0);
    }
}

}  // namespace
}  // namespace quorevan::host
