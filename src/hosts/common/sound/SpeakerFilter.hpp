#pragma once

#include <optional>
#include <string_view>

namespace quorevan::host {

// What the square wave is played through.
//   clean: the wave itself, band-limited and free of DC.
//   pc:    as the PC's small cone speaker in its case gave it: little below the cone's
//          resonance (about 300 Hz) and little above 6 kHz.
enum class Speaker { clean, pc };

std::optional<Speaker> speakerNamed(std::string_view name);
std::string_view speakerName(Speaker speaker);

inline constexpr int maxVolumePercent = 100;

// The output level for a volume of 0..100: the square of the fraction, so that equal steps of
// the volume sound about equally far apart (50 is a quarter of full, -12 dB).
double volumeGain(int percent);

// A second-order section (direct form I), coefficients normalised by a0.
struct Biquad {
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

struct BiquadState {
    double x1 = 0.0;
    double x2 = 0.0;
    double y1 = 0.0;
    double y2 = 0.0;
};

// Butterworth-like sections (quality 1/sqrt 2) at the given corner, for a sample rate.
Biquad highPass(double cornerHz, double sampleRateHz);
Biquad lowPass(double cornerHz, double sampleRateHz);

double filterSample(const Biquad& section, BiquadState& state, double x);

// The cone speaker: a second-order high-pass at 300 Hz (below its resonance the cone moves
// little air) and a second-order low-pass at 6 kHz (the cone's mass).
inline constexpr double pcSpeakerLowCornerHz = 300.0;
inline constexpr double pcSpeakerHighCornerHz = 6000.0;

struct PcSpeakerFilter {
    Biquad low;
    Biquad high;
    BiquadState lowState;
    BiquadState highState;

    explicit PcSpeakerFilter(double sampleRateHz);
    double operator()(double x);
    // Forgets what it rang with: a speaker that has been silent.
    void settle() { lowState = highState = {}; }
};

}  // namespace quorevan::host
