#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "hosts/common/live/LiveHost.hpp"
#include "hosts/common/sound/SoundClock.hpp"
#include "hosts/common/sound/SpeakerSignal.hpp"

namespace quorevan::host {

// An audio device that takes what it is handed from the game's own thread (a browser's audio
// worklet), with no thread of its own to ask.
class SampleDevice {
public:
    virtual ~SampleDevice() = default;
    // Samples the device has taken of what it was handed; negative when it has none.
    virtual double taken() = 0;
    virtual void push(std::span<const std::int16_t> samples) = 0;
    // The device rests (suspended) while the speaker is silent, or plays again.
    virtual void rest(bool rest) = 0;
    // The device's queue starts over, its next sample being sample `position` of the signal.
    virtual void restart(std::int64_t position) = 0;
};

// The speaker rendered on the game's thread into such a device, a request at a time, kept
// `bufferSamples` ahead of what it has played. The game queues its next tone in the same
// thread, before any more is rendered, so a short lead suffices; a game held up past it still
// grows the lead.
class RenderedSound final : public LiveSound {
public:
    // The host wakes at least every 10 ms while the device plays, and the device must never
    // run dry in between.
    static constexpr int requestSamples = 480;
    static constexpr int bufferSamples = 4 * requestSamples;
    static constexpr int leadSamples = requestSamples;
    static constexpr int longestLeadSamples = 10 * requestSamples;
    static constexpr int tendEveryMs = 10;
    // A device silent this long rests until the next tone.
    static constexpr int restAfterSamples = sampleRateHz;

    RenderedSound(SampleDevice& device, int volumePercent, Speaker speaker, std::int64_t nowNanoseconds);

    // The player's volume and speaker, from the next sample rendered on.
    void setSound(int volumePercent, Speaker speaker);
    bool resting() const { return resting_; }

    std::int64_t clockSamples(std::int64_t nowNanoseconds) override { return clock_.samplesAt(nowNanoseconds); }
    Queued tone(int frequencyHz, std::int64_t startTicks32, int durationTicks32, std::int64_t nowNanoseconds) override;
    void stop(std::int64_t atTicks32) override { signal_.stop(atTicks32); }
    std::optional<std::int64_t> tend(std::int64_t nowNanoseconds, std::int64_t limitSample) override;
    std::optional<int> tendWithinMs() const override;
    void suspend() override;
    void resume(std::int64_t suspendedNanoseconds) override;
    void observe(LiveObserver* observer) override { observer_ = observer; }

private:
    SampleDevice& device_;
    LiveObserver* observer_ = nullptr;
    SpeakerSignal signal_;
    SoundClock clock_{leadSamples, requestSamples, 250'000'000};
    bool resting_ = false;
    std::array<std::int16_t, requestSamples> chunk_{};
};

}  // namespace quorevan::host
