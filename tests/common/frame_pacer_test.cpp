#include <gtest/gtest.h>

#include <vector>

#include "hosts/common/live/FramePacer.hpp"

namespace quorevan::host {
namespace {

constexpr std::int64_t ms = 1'000'000;

TEST(FramePacer, DeadlinesFollowFromTheFirstFrameWithoutDrift) {
    FramePacer pacer(20);
    std::int64_t now = 1000 * ms;
    for (int frame = 1; frame <= 200; ++frame) {
        const std::int64_t deadline = pacer.deadlineAfterFrame(now + 3 * ms);  // 3 ms of work a frame
        ASSERT_EQ(deadline, 1003 * ms + frame * 50 * ms) << frame;
        now = deadline + (frame % 3) * ms / 2;  // the sleep overshoots a little
    }
}

TEST(FramePacer, PeriodsNeedNoRounding) {
    // 1/30 s is not a whole number of nanoseconds; 30 frames still take exactly a second.
    FramePacer pacer(30);
    std::int64_t deadline = 0;
    for (int frame = 1; frame <= 30; ++frame) deadline = pacer.deadlineAfterFrame(deadline);
    EXPECT_EQ(deadline, 1'000'000'000);
}

TEST(FramePacer, ALateFrameStartsTheCountAgainFromNow) {
    struct Step {
        std::int64_t now;
        std::int64_t deadline;
    };
    const std::vector<Step> steps = {
        {0, 50 * ms},           {50 * ms, 100 * ms},
        {2100 * ms, 2100 * ms},                          // an explosion's waits ran two seconds: no sleep, no hurry
        {2101 * ms, 2150 * ms},                          // then the steady pace again, from there
        {2150 * ms, 2200 * ms}, {2230 * ms, 2250 * ms},  // a little late but before the deadline: the pace holds
        {2250 * ms, 2300 * ms},
    };
    FramePacer pacer(20);
    for (const Step& s : steps) EXPECT_EQ(pacer.deadlineAfterFrame(s.now), s.deadline) << s.now;
}

TEST(FramePacer, ANewGameStartsItsOwnCount) {
    FramePacer pacer(20);
    EXPECT_EQ(pacer.deadlineAfterFrame(0), 50 * ms);
    pacer.restart();
    EXPECT_EQ(pacer.deadlineAfterFrame(30 * ms), 80 * ms);
    EXPECT_EQ(pacer.deadlineAfterFrame(80 * ms), 130 * ms);
}

}  // namespace
}  // namespace quorevan::host
