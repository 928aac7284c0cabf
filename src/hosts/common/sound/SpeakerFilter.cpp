/*
 * Turns the volume and speaker choices into numbers the sample loop can use. A corner frequency
 * becomes one set of coefficients, worked out once; each sample then runs through filterSample()
 * with a state the caller keeps per section, so samples must come in order. The PC speaker is two
 * sections in series, the high-pass feeding the low-pass.
 */
#include "hosts/common/sound/SpeakerFilter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorevan::host {

std::optional<Speaker> speakerNamed(std::string_view name) {
    if (name == "clean") return Speaker::clean;
    if (name == "pc") return Speaker::pc;
    return std::nullopt;
}

std::string_view speakerName(Speaker speaker) { return speaker == Speaker::pc ? "pc" : "clean"; }

double volumeGain(int percent) {
    // Out-of-range volumes are clamped: -5 gives 0 and 150 gives 1, while 25 gives 0.25 squared,
    // 0.0625.
    const double fraction = static_cast<double>(std::clamp(percent, 0, maxVolumePercent)) / maxVolumePercent;
    return fraction * fraction;
}

namespace {

constexpr double butterworthQ = std::numbers::sqrt2 / 2.0;

// The audio cookbook's sections (R. Bristow-Johnson), bilinear transform with prewarping.
Biquad section(double cornerHz, double sampleRateHz, bool high) {
    const double w = 2.0 * std::numbers::pi * cornerHz / sampleRateHz;
    const double alpha = std::sin(w) / (2.0 * butterworthQ);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    // The high-pass numerator is edge * (1, -2, 1), which sums to zero and so blocks DC; the
    // low-pass has (1, 2, 1) and passes DC at gain 1.
    const double edge = high ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0;
    Biquad b;
    b.b0 = edge / a0;
    b.b1 = (high ? -2.0 * edge : 2.0 * edge) / a0;
    b.b2 = edge / a0;
    b.a1 = -2.0 * c / a0;
    b.a2 = (1.0 - alpha) / a0;
    return b;
}

}  // namespace

Biquad highPass(double cornerHz, double sampleRateHz) { return section(cornerHz, sampleRateHz, true); }
Biquad lowPass(double cornerHz, double sampleRateHz) { return section(cornerHz, sampleRateHz, false); }

double filterSample(const Biquad& s, BiquadState& state, double x) {
    double y = s.b0 * x + s.b1 * state.x1 + s.b2 * state.x2 - s.a1 * state.y1 - s.a2 * state.y2;
    if (std::abs(y) < 1e-12) y = 0.0;  // keep the tail out of denormals
    // Older values move first: writing x1 before x2 would lose the previous input.
    state.x2 = state.x1;
    state.x1 = x;
    state.y2 = state.y1;
    state.y1 = y;
    return y;
}

PcSpeakerFilter::PcSpeakerFilter(double sampleRateHz)
    : low(highPass(pcSpeakerLowCornerHz, sampleRateHz)), high(lowPass(pcSpeakerHighCornerHz, sampleRateHz)) {}

double PcSpeakerFilter::operator()(double x) { return filterSample(high, highState, filterSample(low, lowState, x)); }

}  // namespace quorevan::host
