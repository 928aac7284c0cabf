/*
 * Spaces frames by counting them from an anchor time, which the first call after a restart sets.
 */
#include "hosts/common/live/FramePacer.hpp"

namespace quorevan::host {

FramePacer::FramePacer(int framesPerSecond) : framesPerSecond_(framesPerSecond < 1 ? 1 : framesPerSecond) {}

std::int64_t FramePacer::frameTime(std::int64_t frames) const {
    // Multiplying before dividing keeps the rounding under a nanosecond however long the count: at
    // 60 a second, frame 3 falls 50'000'000 after the anchor.
    return anchor_ + frames * 1'000'000'000 / framesPerSecond_;
}

std::int64_t FramePacer::deadlineAfterFrame(std::int64_t nowNanoseconds) {
    if (!started_) {
        started_ = true;
        anchor_ = nowNanoseconds;
        frames_ = 0;
    }
    ++frames_;
    const std::int64_t deadline = frameTime(frames_);
    if (deadline >= nowNanoseconds) return deadline;
    anchor_ = nowNanoseconds;
    frames_ = 0;
    return nowNanoseconds;
}

}  // namespace quorevan::host
