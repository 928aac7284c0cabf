#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/live/LiveHost.hpp"
#include "hosts/common/sound/SpeakerSignal.hpp"

namespace quorevan::web {

// What a test page (`?test`) checks against the runner and the desktop's renderer: the tones
// and samples of a run, the keys typed, the device's rests; and a run held after a given frame.
// None of it changes what the game decides, only when it goes on.
class TestTap final : public host::LiveObserver {
public:
    static constexpr std::size_t longestRecording = 60 * host::sampleRateHz;

    // A run begins under `live` (it ends with null): what the last one recorded goes.
    void begin(const host::LiveHost* live);
    // After this frame the run holds until released; 0: never. Kept for the next run too.
    void holdAfter(std::int64_t frame) { holdAfterFrame_ = frame; }
    void release() { holding_ = false; }

    std::int64_t frames() const { return live_ != nullptr ? live_->frames() : 0; }
    std::int64_t clockTicks32() const;
    // The run's own time, in which every deadline of it (a held key's repeat) is set.
    double runSeconds() const { return live_ != nullptr ? static_cast<double>(live_->runNanoseconds()) / 1e9 : 0; }
    const Screen* screen() const { return live_ != nullptr ? live_->screen() : nullptr; }
    std::int64_t keysTyped() const { return keysTyped_; }
    bool resting() const { return resting_; }
    // The game waits for a key and none has come since.
    bool awaiting() const { return awaiting_; }
    const std::vector<std::int16_t>& samples() const { return samples_; }
    // One `START FREQ DUR` or `stop AT` a line, as the runner's tone log has them.
    const std::string& tones() const { return tones_; }

    void tone(int frequencyHz, std::int64_t startTicks32, int durationTicks32, std::int64_t deviceSample) override;
    void stopped(std::int64_t atTicks32) override;
    void key(KeyText key, bool repeat, bool kept, std::int64_t clockSample, std::int64_t runNanoseconds) override;
    void awaitingKey(std::int64_t) override { awaiting_ = true; }
    void frameShown(std::int64_t frame, int sectors, std::int64_t clockSample) override;
    void event(Event event, std::int64_t sample) override;
    void samples(std::span<const std::int16_t> samples) override;
    bool holding() override { return holding_; }

private:
    const host::LiveHost* live_ = nullptr;
    std::string tones_;
    std::vector<std::int16_t> samples_;
    std::int64_t keysTyped_ = 0;  // every key handed to the keyboard, taken or lost
    bool resting_ = false;
    bool awaiting_ = false;
    std::int64_t holdAfterFrame_ = 0;
    bool holding_ = false;
};

// The page's one tap.
TestTap& testTap();

}  // namespace quorevan::web
