#include "hosts/common/sound/SpeakerSignal.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace quorevan::host {

namespace {

constexpr int tableSteps = 256;  // table entries per sample of edge offset
constexpr int halfWidth = SpeakerSignal::edgeHalfWidth;
// Pass band up to 0.4 of the sample rate (19.2 kHz); by the Nyquist frequency the
// Blackman-windowed kernel is deep in its stop band.
constexpr double cutoff = 0.4;
// DC-blocking pole: a 5 Hz high-pass, far below the lowest tone (37 Hz), so a low tone keeps
// its square shape.
const double dcPole = 1.0 - 2.0 * std::numbers::pi * 5.0 / sampleRateHz;
// Once the wave has stopped, what offset the high-pass still holds goes within 20 ms (a 50 Hz
// pole) rather than ringing out over a tenth of a second: nothing of it can be heard either
// way, but the silence is then really zero, and the device may rest.
const double restPole = 1.0 - 2.0 * std::numbers::pi * 50.0 / sampleRateHz;

// The band-limited unit step at offsets -halfWidth..halfWidth samples from the edge. It is
// smooth, so it interpolates well; the ideal step is taken off where it is used.
const std::vector<float>& bandLimitedStep() {
    static const std::vector<float> table = [] {
        const int n = 2 * halfWidth * tableSteps;
        std::vector<double> kernel(static_cast<std::size_t>(n + 1));
        for (int i = 0; i <= n; ++i) {
            const double x = static_cast<double>(i - halfWidth * tableSteps) / tableSteps;
            const double arg = 2.0 * cutoff * x;
            const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * arg) / (std::numbers::pi * arg);
            const double w = 0.42 + 0.5 * std::cos(std::numbers::pi * x / halfWidth) +
                             0.08 * std::cos(2.0 * std::numbers::pi * x / halfWidth);
            kernel[static_cast<std::size_t>(i)] = sinc * w;
        }
        std::vector<double> step(kernel.size());
        double sum = 0.0;
        for (std::size_t i = 1; i < kernel.size(); ++i) {
            sum += 0.5 * (kernel[i - 1] + kernel[i]);
            step[i] = sum;
        }
        std::vector<float> normalised(kernel.size());
        for (std::size_t i = 0; i < kernel.size(); ++i) normalised[i] = static_cast<float>(step[i] / sum);
        normalised.back() = 1.0f;
        return normalised;
    }();
    return table;
}

// What turns the ideal wave's jump at offset 0 into a band-limited edge, at offset x.
double edgeCorrection(const std::vector<float>& step, double x) {
    const double ideal = x >= 0.0 ? 1.0 : 0.0;
    const double at = (x + halfWidth) * tableSteps;
    if (at <= 0.0 || at >= static_cast<double>(step.size() - 1)) return 0.0;
    const auto i = static_cast<std::size_t>(at);
    const double f = at - static_cast<double>(i);
    return step[i] + (step[i + 1] - step[i]) * f - ideal;
}

// What turns the ideal wave's drop to silence at offset 0 into a raised-cosine fade over the
// same 2 * halfWidth samples an edge takes: an edge's steepness would make the stop a click.
double stopCorrection(double x) {
    if (x <= -halfWidth) return 0.0;
    if (x >= halfWidth) return 0.0;
    const double fade = 0.5 - 0.5 * std::cos(std::numbers::pi * (x + halfWidth) / (2.0 * halfWidth));
    return fade - (x >= 0.0 ? 1.0 : 0.0);
}

std::size_t slot(std::int64_t n) { return static_cast<std::size_t>(n & 63); }

}  // namespace

void SpeakerSignal::tone(int frequencyHz, std::int64_t startTicks32, int durationTicks32) {
    span(frequencyHz, sampleAtTicks32(startTicks32), sampleAtTicks32(startTicks32 + durationTicks32));
}

void SpeakerSignal::stop(std::int64_t atTicks32) { stopAtSample(sampleAtTicks32(atTicks32)); }

void SpeakerSignal::span(int frequencyHz, std::int64_t beginSample, std::int64_t endSample) {
    // Tones come in time order; anything overlapping what is queued keeps to after it.
    beginSample = std::max(beginSample, lastEnd_);
    if (beginSample < position_) {
        lateSamples_ += std::min(endSample, position_) - beginSample;
        beginSample = position_;
    }
    if (endSample <= beginSample) return;
    lastEnd_ = endSample;
    // Above half the sample rate nothing could be heard; a silence is just a gap.
    if (frequencyHz <= 0 || frequencyHz >= sampleRateHz / 2) return;
    if (count_ == spanCapacity) {
        lateSamples_ += endSample - beginSample;
        return;
    }
    spans_[static_cast<std::size_t>((head_ + count_) % spanCapacity)] = {beginSample, endSample, frequencyHz};
    ++count_;
}

void SpeakerSignal::stopAtSample(std::int64_t sample) {
    sample = std::max(sample, position_);
    while (count_ > 0) {
        Span& last = spans_[static_cast<std::size_t>((head_ + count_ - 1) % spanCapacity)];
        if (last.begin < sample) {
            last.end = std::min(last.end, sample);
            break;
        }
        --count_;
    }
    lastEnd_ = sample;
}

void SpeakerSignal::popFront() {
    head_ = (head_ + 1) % spanCapacity;
    --count_;
}

void SpeakerSignal::addEdge(std::int64_t n, double offset, double height) {
    // An edge at time n + offset, offset in (-1, 0]; it touches samples n - halfWidth on.
    const std::vector<float>& step = bandLimitedStep();
    for (int k = -halfWidth; k < halfWidth; ++k) {
        correction_[slot(n + k)] += height * edgeCorrection(step, k - offset);
    }
}

void SpeakerSignal::addStop(std::int64_t n, double height) {
    for (int k = -halfWidth; k < halfWidth; ++k) correction_[slot(n + k)] += height * stopCorrection(k);
}

void SpeakerSignal::followSpans(std::int64_t n) {
    while (count_ > 0 && front().end <= n) popFront();
    const int wanted = count_ > 0 && front().begin <= n ? front().frequencyHz : 0;
    if (wanted == frequencyHz_) return;
    const double half = wanted == 0 ? 0.0 : 0.5 * sampleRateHz / wanted;
    if (frequencyHz_ == 0) {
        // The wave starts on its rising half.
        addEdge(n, 0.0, 1.0 - level_);
        level_ = 1.0;
        toEdge_ = half;
    } else if (wanted == 0) {
        addStop(n, -level_);
        level_ = 0.0;
    } else {
        // Same point of the cycle at the new pitch: the wave runs on without a jump.
        toEdge_ *= half / halfPeriod_;
    }
    frequencyHz_ = wanted;
    halfPeriod_ = half;
}

void SpeakerSignal::setVolume(int percent) { gain_ = amplitude * volumeGain(percent); }

void SpeakerSignal::setSpeaker(Speaker speaker) {
    speaker_ = speaker;
    cone_.settle();
}

void SpeakerSignal::skipTo(std::int64_t sample) {
    if (sample <= position_ || !resting()) return;
    position_ = sample;
    lastEnd_ = std::max(lastEnd_, sample);
}

bool SpeakerSignal::resting() const { return count_ == 0 && frequencyHz_ == 0 && quiet_ >= ringSize; }

void SpeakerSignal::render(std::span<std::int16_t> out) {
    for (std::int16_t& sample : out) {
        const std::int64_t n = position_;
        if (frequencyHz_ != 0) {
            toEdge_ -= 1.0;
            while (toEdge_ <= 0.0) {
                addEdge(n, toEdge_, -2.0 * level_);
                level_ = -level_;
                toEdge_ += halfPeriod_;
            }
        }
        followSpans(n);
        ideal_[slot(n)] = level_;

        const std::size_t o = slot(n - halfWidth);
        const double x = ideal_[o] + correction_[o];
        correction_[o] = 0.0;
        // Silent since the last stop's fade has passed: only the filters' tails are left.
        const bool stopped = frequencyHz_ == 0 && silentFor_ >= 2 * halfWidth;
        double y = x - dcIn_ + (stopped ? restPole : dcPole) * dcOut_;
        if (std::abs(y) < 1e-9) y = 0.0;  // keep the filter's tail out of denormals
        dcIn_ = x;
        dcOut_ = y;
        if (speaker_ == Speaker::pc) y = cone_(y);
        sample = static_cast<std::int16_t>(std::clamp(std::lround(y * gain_), -32767L, 32767L));
        silentFor_ = frequencyHz_ == 0 ? silentFor_ + 1 : 0;
        quiet_ = stopped && sample == 0 && std::abs(y) * amplitude < 0.5 ? quiet_ + 1 : 0;
        if (quiet_ == ringSize) {
            // Silent for good: let the filters forget their last traces.
            dcIn_ = dcOut_ = 0.0;
            cone_.settle();
        }
        ++position_;
    }
}

}  // namespace quorevan::host
