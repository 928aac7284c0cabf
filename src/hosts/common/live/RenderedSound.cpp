#include "hosts/common/live/RenderedSound.hpp"

#include <algorithm>

namespace quorevan::host {

RenderedSound::RenderedSound(SampleDevice& device, int volumePercent, Speaker speaker, std::int64_t nowNanoseconds)
    : device_(device) {
    clock_.rendered(0, nowNanoseconds);
    setSound(volumePercent, speaker);
}

void RenderedSound::setSound(int volumePercent, Speaker speaker) {
    signal_.setVolume(volumePercent);
    signal_.setSpeaker(speaker);
}

LiveSound::Queued RenderedSound::tone(int frequencyHz, std::int64_t startTicks32, int durationTicks32,
                                      std::int64_t nowNanoseconds) {
    Queued queued;
    if (resting_) {
        // The device takes up again where real time has brought the clock.
        const std::int64_t from = clock_.wake(nowNanoseconds);
        signal_.skipTo(from);
        device_.rest(false);
        device_.restart(from);
        resting_ = false;
        queued.wokeAt = from;
    }
    queued.device = signal_.position();
    const std::int64_t lateBefore = signal_.lateSamples();
    signal_.tone(frequencyHz, startTicks32, durationTicks32);
    if (signal_.lateSamples() > lateBefore) clock_.lengthenLead(requestSamples, longestLeadSamples);
    return queued;
}

// Keeps the device's queue `bufferSamples` ahead of what it has played, a request at a time,
// but never past `limitSample`.
std::optional<std::int64_t> RenderedSound::tend(std::int64_t nowNanoseconds, std::int64_t limitSample) {
    if (resting_) return std::nullopt;
    if (signal_.resting() && signal_.quietSamples() >= restAfterSamples) {
        // A running device still wants its silence a hundred times a second: suspended, it
        // costs nothing. The clock runs on by real time until the next tone wakes it.
        clock_.rest(nowNanoseconds);
        device_.rest(true);
        resting_ = true;
        return signal_.position();
    }
    const double taken = device_.taken();
    if (taken < 0.0) return std::nullopt;
    const std::int64_t wanted = std::min(static_cast<std::int64_t>(taken) + bufferSamples, limitSample);
    bool rendered = false;
    while (signal_.position() < wanted) {
        const auto count =
            static_cast<std::size_t>(std::min<std::int64_t>(requestSamples, wanted - signal_.position()));
        const std::span<std::int16_t> samples(chunk_.data(), count);
        signal_.render(samples);
        device_.push(samples);
        if (observer_ != nullptr) observer_->samples(samples);
        rendered = true;
    }
    if (rendered) clock_.rendered(signal_.position(), nowNanoseconds);
    return std::nullopt;
}

std::optional<int> RenderedSound::tendWithinMs() const {
    if (resting_) return std::nullopt;
    return tendEveryMs;
}

// A resting device stays resting; a playing one stops taking samples until the run goes on.
void RenderedSound::suspend() {
    if (!resting_) device_.rest(true);
}

void RenderedSound::resume(std::int64_t) {
    if (!resting_) device_.rest(false);
}

}  // namespace quorevan::host
