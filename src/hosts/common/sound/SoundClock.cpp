/*
 * Works out a sample clock from the last position handed to the device and the time since then.
 * Between rest and wake it counts from a stored reading instead, and wake turns that reading back
 * into a position to render from.
 */
#include "hosts/common/sound/SoundClock.hpp"

#include <algorithm>

#include "hosts/common/sound/SpeakerSignal.hpp"

namespace quorevan::host {

namespace {
constexpr std::int64_t second = 1'000'000'000;
}

// Split at whole seconds, so a clock that runs for weeks does not overflow.
std::int64_t samplesIn(std::int64_t nanoseconds) {
    return floorDiv(nanoseconds, second) * sampleRateHz +
           (nanoseconds - floorDiv(nanoseconds, second) * second) * sampleRateHz / second;
}

std::int64_t nanosecondsFor(std::int64_t samples) {
    const std::int64_t seconds = floorDiv(samples, sampleRateHz);
    const std::int64_t rest = samples - seconds * sampleRateHz;
    // Adding one less than the rate rounds up, so waiting this long covers at least the samples
    // asked for.
    return seconds * second + (rest * second + sampleRateHz - 1) / sampleRateHz;
}

void SoundClock::rendered(std::int64_t renderedEnd, std::int64_t atNanoseconds) {
    renderedEnd_ = renderedEnd;
    renderedAt_ = atNanoseconds;
}

std::int64_t SoundClock::samplesAt(std::int64_t atNanoseconds) const {
    if (resting_) return restStart_ + samplesIn(std::max<std::int64_t>(atNanoseconds - restAt_, 0));
    const std::int64_t elapsed = std::max<std::int64_t>(atNanoseconds - renderedAt_, 0);
    std::int64_t ahead = std::min(samplesIn(elapsed), request_);
    // Past the stall limit the cap is lifted: with a request of 512, one second beyond the limit
    // gives 512 plus a second's samples.
    if (elapsed > stall_) ahead = request_ + samplesIn(elapsed - stall_);
    return renderedEnd_ + lead_ + ahead;
}

void SoundClock::rest(std::int64_t atNanoseconds) {
    if (resting_) return;
    // Read before resting_ is set, or samplesAt would count from the previous rest.
    restStart_ = samplesAt(atNanoseconds);
    restAt_ = atNanoseconds;
    resting_ = true;
}

std::int64_t SoundClock::wake(std::int64_t atNanoseconds) {
    if (!resting_) return renderedEnd_;
    const std::int64_t reading = samplesAt(atNanoseconds);
    resting_ = false;
    // samplesAt adds the lead again, so the clock does not jump: a reading of 1000 with lead 200
    // renders from 800 and still reads 1000.
    rendered(reading - lead_, atNanoseconds);
    return renderedEnd_;
}

}  // namespace quorevan::host
