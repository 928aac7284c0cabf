#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "hosts/common/sound/SpeakerFilter.hpp"

namespace quorevan::host {

inline constexpr int sampleRateHz = 48000;

// A sound-clock unit is 1/32 of a 1/18.2 s tick: 48000 / (32 * 18.2) = 7500/91 samples.
inline constexpr std::int64_t samplesPerUnitNumerator = 7500;
inline constexpr std::int64_t samplesPerUnitDenominator = 91;

constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The sample a sound-clock time falls in. Every tone's ends come from this exact count, never
// from summed per-tone lengths, so a run of tones lasts exactly as long as its total.
constexpr std::int64_t sampleAtTicks32(std::int64_t ticks32) {
    return floorDiv(ticks32 * samplesPerUnitNumerator, samplesPerUnitDenominator);
}
// The sound-clock time reached once `sample` samples have passed.
constexpr std::int64_t ticks32AtSample(std::int64_t sample) {
    return floorDiv(sample * samplesPerUnitDenominator, samplesPerUnitNumerator);
}
// The first sample count at which the sound clock reads `ticks32`.
constexpr std::int64_t firstSampleReaching(std::int64_t ticks32) {
    return -floorDiv(-ticks32 * samplesPerUnitNumerator, samplesPerUnitDenominator);
}

// The speaker as a signal: the tones it is handed, laid on a timeline of samples, played as a
// square wave whose phase runs on across tones (no clicks where tones meet), with band-limited
// edges (no aliasing at high pitches), a short fade where it stops (no tick at a tone's end) and
// a DC-blocking high-pass, then through the chosen speaker at the chosen volume. Not
// thread-safe: the audio device and the game share it under a lock.
class SpeakerSignal {
public:
    // Output runs this many samples behind the timeline: each edge is spread over twice as many.
    static constexpr int edgeHalfWidth = 16;
    static constexpr int spanCapacity = 1024;
    static constexpr double amplitude = 6000.0;  // at full volume: about -15 dB of full scale

    // A tone (frequency 0: a silence) on the sound clock.
    void tone(int frequencyHz, std::int64_t startTicks32, int durationTicks32);
    // Silence from the given time on; what was queued after it is dropped.
    void stop(std::int64_t atTicks32);
    // The same on the sample timeline. A span that starts before position() loses that part.
    void span(int frequencyHz, std::int64_t beginSample, std::int64_t endSample);
    void stopAtSample(std::int64_t sample);

    // The next samples of the timeline, from position() on.
    void render(std::span<std::int16_t> out);

    // Full volume until told otherwise.
    void setVolume(int percent);
    void setSpeaker(Speaker speaker);
    // Nothing queued, nothing sounding, and every sample already zero: the output would stay
    // zero until the next tone.
    bool resting() const;
    // Samples of zero output since the wave last stopped.
    std::int64_t quietSamples() const { return quiet_; }
    // While resting, moves the timeline on to `sample` without rendering the silence between
    // (a device that rested comes back there).
    void skipTo(std::int64_t sample);

    std::int64_t position() const { return position_; }
    // Samples of tones that reached the signal after their time had been played.
    std::int64_t lateSamples() const { return lateSamples_; }
    int queuedSpans() const { return count_; }

private:
    struct Span {
        std::int64_t begin = 0;
        std::int64_t end = 0;
        int frequencyHz = 0;
    };
    static constexpr int ringSize = 64;  // holds the 2 * edgeHalfWidth samples an edge touches

    const Span& front() const { return spans_[static_cast<std::size_t>(head_)]; }
    void popFront();
    void followSpans(std::int64_t n);
    void addEdge(std::int64_t n, double offset, double height);
    void addStop(std::int64_t n, double height);

    std::array<Span, spanCapacity> spans_{};
    int head_ = 0;
    int count_ = 0;
    std::int64_t lastEnd_ = 0;

    std::int64_t position_ = 0;
    std::int64_t lateSamples_ = 0;
    int frequencyHz_ = 0;
    double level_ = 0.0;       // the ideal wave: +1, -1, or 0 when silent
    double halfPeriod_ = 0.0;  // samples
    double toEdge_ = 0.0;      // samples from the current one to the next edge
    std::array<double, ringSize> ideal_{};
    std::array<double, ringSize> correction_{};
    double dcIn_ = 0.0;
    double dcOut_ = 0.0;
    std::int64_t silentFor_ = 0;  // samples since the wave stopped
    std::int64_t quiet_ = 0;      // samples of zero output since then
    double gain_ = amplitude;
    Speaker speaker_ = Speaker::clean;
    PcSpeakerFilter cone_{sampleRateHz};
};

}  // namespace quorevan::host
