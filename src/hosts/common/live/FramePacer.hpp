#pragma once

#include <cstdint>

namespace quorevan::host {

// Play frames at a steady rate from deadlines, so the pace never drifts. A frame that came
// late (a wait for sound or a key ran past its deadline) starts the count again from now
// rather than hurrying the frames after it.
class FramePacer {
public:
    explicit FramePacer(int framesPerSecond);

    // When the frame that just ended may give way to the next one.
    std::int64_t deadlineAfterFrame(std::int64_t nowNanoseconds);
    // A new game: its first frame is not held to the last game's deadlines.
    void restart() { started_ = false; }

    // Frame times come from a whole-nanosecond count of frames, not a rounded period summed.
    std::int64_t frameTime(std::int64_t frames) const;
    // One frame's time, rounded down.
    std::int64_t framePeriod() const { return 1'000'000'000 / framesPerSecond_; }

private:
    int framesPerSecond_;
    bool started_ = false;
    std::int64_t anchor_ = 0;  // time of frame 0 of the current count
    std::int64_t frames_ = 0;  // frames since the anchor
};

}  // namespace quorevan::host
