#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "hosts/common/sound/SpeakerSignal.hpp"

namespace quorevan::host {
namespace {

constexpr int delay = SpeakerSignal::edgeHalfWidth;

// How far apart two sample positions are.
std::int64_t apart(std::int64_t a, std::int64_t b) { return a > b ? a - b : b - a; }

std::vector<std::int16_t> render(SpeakerSignal& signal, std::size_t samples) {
    std::vector<std::int16_t> out(samples);
    // In device-sized pieces, as the audio device asks for them.
    for (std::size_t at = 0; at < samples; at += 480) {
        signal.render(std::span(out).subspan(at, std::min<std::size_t>(480, samples - at)));
    }
    return out;
}

// First and last sample louder than half the tone's amplitude: an edge passes half its height
// at its time, and so does the fade of a stop.
std::pair<std::int64_t, std::int64_t> loudSpan(const std::vector<std::int16_t>& s) {
    const double threshold = SpeakerSignal::amplitude / 2;
    std::int64_t first = -1, last = -1;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (std::abs(s[i]) > threshold) {
            if (first < 0) first = static_cast<std::int64_t>(i);
            last = static_cast<std::int64_t>(i);
        }
    }
    return {first, last};
}

TEST(SoundTimeline, SamplesFollowTheExactCountOfThirtySecondTicks) {
    const std::pair<std::int64_t, std::int64_t> cases[] = {{0, 0},     {1, 82},      {2, 164},       {16, 1318},
                                                           {91, 7500}, {573, 47225}, {1600, 131868}, {-1, -83}};
    for (const auto& [ticks32, sample] : cases) EXPECT_EQ(sampleAtTicks32(ticks32), sample) << ticks32;
    for (std::int64_t t = 0; t < 2000; ++t) {
        EXPECT_EQ(ticks32AtSample(firstSampleReaching(t)), t);
        EXPECT_EQ(ticks32AtSample(firstSampleReaching(t) - 1), t - 1);
        EXPECT_GE(firstSampleReaching(t), sampleAtTicks32(t));
    }
}

TEST(SoundTimeline, TheTitleBurstLastsFiftyTicksToTheSample) {
    // 100 tones of half a tick: each tone's length is rounded, but their sum is not.
    std::int64_t summed = 0;
    for (int i = 0; i < 100; ++i) summed += sampleAtTicks32(16 * (i + 1)) - sampleAtTicks32(16 * i);
    EXPECT_EQ(summed, 131868);
    EXPECT_NEAR(static_cast<double>(summed) / sampleRateHz, 50 / 18.2, 0.001);
    // Rounding each tone's own length instead would have drifted by a tone's fraction each time.
    EXPECT_NE(100 * std::llround(16 * 7500.0 / 91), summed);
}

TEST(SpeakerSignalRender, ToneRunsFromItsStartToItsEndBehindTheEdgeDelay) {
    struct Case {
        int hz;
        std::int64_t start;
        int duration;
    };
    const Case cases[] = {{100, 10, 16}, {2100, 3, 1600}, {800, 100, 128}, {7902, 5, 7}, {37, 50, 300}};
    for (const Case& c : cases) {
        SpeakerSignal signal;
        signal.tone(c.hz, c.start, c.duration);
        const auto out = render(signal, static_cast<std::size_t>(sampleAtTicks32(c.start + c.duration) + 4800));
        const auto [first, last] = loudSpan(out);
        EXPECT_LE(apart(first, sampleAtTicks32(c.start) + delay), 2) << c.hz;
        // The end is the middle of a fade, which a drooping low tone passes half of sooner.
        EXPECT_LE(apart(last + 1, sampleAtTicks32(c.start + c.duration) + delay), c.hz < 100 ? 5 : 2) << c.hz;
    }
}

TEST(SpeakerSignalRender, ContiguousTonesOfOnePitchAreOneTone) {
    // No seam where tones meet: the wave runs on as if it were one long tone.
    for (const int hz : {100, 440, 1373, 2000}) {
        SpeakerSignal joined, whole;
        for (int i = 0; i < 7; ++i) joined.tone(hz, 20 + 3 * i, 3);
        whole.tone(hz, 20, 21);
        EXPECT_EQ(render(joined, 6000), render(whole, 6000)) << hz;
    }
}

TEST(SpeakerSignalRender, PhaseRunsOnAcrossAChangeOfPitch) {
    // 1000 Hz (24 samples a half) for 36 samples: the change comes halfway through the second
    // half-cycle, so at 500 Hz the wave turns 24 samples later, then every 48.
    SpeakerSignal signal;
    signal.span(1000, 1000, 1036);
    signal.span(500, 1036, 1300);
    const auto out = render(signal, 1600);
    std::vector<std::int64_t> turns;
    // Sign changes from the first fall to just before the wave stops at 1300.
    for (std::size_t i = 1000 + delay + 4; i < 1300 + delay; ++i) {
        if ((out[i - 1] > 0) != (out[i] > 0) && std::abs(out[i - 1] - out[i]) > SpeakerSignal::amplitude / 2) {
            turns.push_back(static_cast<std::int64_t>(i) - delay);
        }
    }
    const std::vector<std::int64_t> expected = {1024, 1060, 1108, 1156, 1204, 1252};
    ASSERT_EQ(turns.size(), expected.size());
    for (std::size_t i = 0; i < turns.size(); ++i) EXPECT_LE(apart(turns[i], expected[i]), 1) << i;
}

TEST(SpeakerSignalRender, SilenceAndStopEndTheWave) {
    SpeakerSignal signal;
    signal.tone(500, 0, 32);
    signal.tone(0, 32, 32);  // a silence is a gap
    signal.tone(500, 64, 32);
    signal.tone(700, 96, 32);
    signal.stop(112);  // halfway through the last tone
    signal.tone(900, 200, 16);
    const auto out = render(signal, static_cast<std::size_t>(sampleAtTicks32(300)));
    const auto loudBetween = [&](std::int64_t a, std::int64_t b) {
        for (std::int64_t i = a + delay + 50; i < b + delay - 50; ++i) {
            if (std::abs(out[static_cast<std::size_t>(i)]) > SpeakerSignal::amplitude / 4) return true;
        }
        return false;
    };
    EXPECT_TRUE(loudBetween(sampleAtTicks32(0), sampleAtTicks32(32)));
    EXPECT_FALSE(loudBetween(sampleAtTicks32(32), sampleAtTicks32(64)));
    EXPECT_TRUE(loudBetween(sampleAtTicks32(64), sampleAtTicks32(112)));
    EXPECT_FALSE(loudBetween(sampleAtTicks32(112), sampleAtTicks32(200)));
    EXPECT_TRUE(loudBetween(sampleAtTicks32(200), sampleAtTicks32(216)));
    EXPECT_FALSE(loudBetween(sampleAtTicks32(216), sampleAtTicks32(300)));
}

TEST(SpeakerSignalRender, ATooLateToneKeepsItsEnd) {
    SpeakerSignal signal;
    render(signal, 1000);
    signal.span(440, 100, 800);   // all of it already played
    signal.span(440, 900, 3000);  // its first 100 samples already played
    EXPECT_EQ(signal.lateSamples(), 100 + 700);
    const auto out = render(signal, 4000);
    const auto [first, last] = loudSpan(out);
    EXPECT_LE(apart(first + 1000, 1000 + delay), 2);
    EXPECT_LE(apart(last + 1 + 1000, 3000 + delay), 2);
}

TEST(SpeakerSignalRender, AStopBeforeWhatIsRenderedSilencesAtOnce) {
    SpeakerSignal signal;
    signal.span(300, 0, 10000);
    render(signal, 2000);
    signal.stopAtSample(1500);
    const auto out = render(signal, 2000);
    const auto [first, last] = loudSpan(out);
    EXPECT_LE(last, delay + 2);
    EXPECT_EQ(signal.queuedSpans(), 0);
}

TEST(SpeakerSignalRender, StaysWithinRangeAndHasNoDc) {
    SpeakerSignal signal;
    // Tones shorter than a half-cycle leave the wave off its middle: the high-pass brings it back.
    for (int i = 0; i < 40; ++i) signal.tone(40 + 5 * i, 3 * i, 3);
    signal.tone(7902, 200, 400);
    const auto out = render(signal, static_cast<std::size_t>(sampleAtTicks32(600) + 48000));
    std::int64_t peak = 0;
    for (const std::int16_t s : out) peak = std::max<std::int64_t>(peak, std::abs(s));
    EXPECT_LT(peak, 2 * SpeakerSignal::amplitude);
    // A second after the last tone the output has settled to silence.
    for (std::size_t i = out.size() - 4800; i < out.size(); ++i) ASSERT_LE(std::abs(out[i]), 2) << i;
}

// The largest sample-to-sample change within [from, to).
int steepest(const std::vector<std::int16_t>& s, std::int64_t from, std::int64_t to) {
    int most = 0;
    for (auto i = static_cast<std::size_t>(std::max<std::int64_t>(from, 1)); i < static_cast<std::size_t>(to); ++i) {
        most = std::max(most, std::abs(s[i] - s[i - 1]));
    }
    return most;
}

TEST(SpeakerSignalRender, AToneFadesOutWithoutAStep) {
    // Ends on the high half and on the low half, a stop cutting a tone, a low pitch: pitches
    // whose half-cycle outlasts an edge's spread, so that the fade stands on its own.
    struct Case {
        int hz;
        std::int64_t begin;
        std::int64_t end;
        bool cut;
    };
    const Case cases[] = {
        {440, 1000, 3000, false}, {440, 1000, 3054, false}, {300, 1000, 9040, true}, {37, 1000, 8000, false}};
    for (const Case& c : cases) {
        SpeakerSignal signal;
        if (c.cut) {
            signal.span(c.hz, c.begin, c.end + 5000);
            signal.stopAtSample(c.end);
        } else {
            signal.span(c.hz, c.begin, c.end);
        }
        const auto out = render(signal, static_cast<std::size_t>(c.end + 4800));
        const int edges = steepest(out, c.begin + 2 * delay, c.end - delay);
        // The fade, in the output from end to end + 2 * delay: a change per sample of a few
        // percent of an edge's, however the wave stood when it stopped.
        const int stop = steepest(out, c.end + 1, c.end + 4800);
        EXPECT_GT(edges, SpeakerSignal::amplitude) << c.hz << " to " << c.end;
        EXPECT_LT(stop, edges / 12) << c.hz << " to " << c.end;
        // It is silent, exactly, within 30 ms.
        for (auto i = static_cast<std::size_t>(c.end + 1440 + delay); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
    }
}

TEST(SpeakerSignalRender, RestsWhenSilentAndComesBackOnTime) {
    SpeakerSignal signal;
    EXPECT_FALSE(signal.resting());  // it has not yet shown that its output is zero
    signal.span(440, 100, 1000);
    render(signal, 1000);
    EXPECT_FALSE(signal.resting());
    render(signal, 1440);
    EXPECT_TRUE(signal.resting());
    // A device that rested comes back a while later: the silence between is never rendered.
    signal.skipTo(100000);
    EXPECT_EQ(signal.position(), 100000);
    signal.span(440, 100500, 101000);
    EXPECT_FALSE(signal.resting());
    signal.skipTo(200000);  // not while something is queued
    EXPECT_EQ(signal.position(), 100000);
    const auto out = render(signal, 2000);
    const auto [first, last] = loudSpan(out);
    EXPECT_LE(apart(first, 500 + delay), 2);
    EXPECT_LE(apart(last + 1, 1000 + delay), 2);
}

TEST(SpeakerSignalVolume, ScalesTheLevelByTheSquareOfTheVolume) {
    const std::pair<int, double> cases[] = {{100, 1.0}, {70, 0.49}, {50, 0.25}, {10, 0.01}, {0, 0.0}};
    std::vector<std::int16_t> full;
    for (const auto& [percent, gain] : cases) {
        EXPECT_DOUBLE_EQ(volumeGain(percent), gain) << percent;
        SpeakerSignal signal;
        signal.setVolume(percent);
        signal.span(523, 0, 20000);
        const auto out = render(signal, 24000);
        if (percent == 100) full = out;
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_LE(std::abs(out[i] - gain * full[i]), 1.0) << percent << " at " << i;
        }
    }
    EXPECT_DOUBLE_EQ(volumeGain(-5), 0.0);
    EXPECT_DOUBLE_EQ(volumeGain(250), 1.0);
}

// Gain of the cone speaker for a steady sine, in dB.
double coneGainDb(double hz) {
    PcSpeakerFilter cone(sampleRateHz);
    double in = 0, out = 0;
    for (int i = 0; i < 2 * sampleRateHz; ++i) {
        const double x = std::sin(2 * std::numbers::pi * hz * i / sampleRateHz);
        const double y = cone(x);
        if (i >= sampleRateHz) {  // past the start's ringing
            in += x * x;
            out += y * y;
        }
    }
    return 10 * std::log10(out / in);
}

TEST(PcSpeaker, PassesTheMiddleAndRollsOffBothEnds) {
    struct Case {
        double hz;
        double lowDb;
        double highDb;
    };
    const Case cases[] = {
        {50, -33, -30},                         // 12 dB an octave below the cone's resonance
        {150, -13, -11},    {300, -3.5, -2.5},  // the corners
        {1340, -0.5, 0.1},                      // the middle of the band
        {6000, -3.5, -2.5}, {12000, -17, -14},
    };
    for (const Case& c : cases) {
        const double db = coneGainDb(c.hz);
        EXPECT_GE(db, c.lowDb) << c.hz;
        EXPECT_LE(db, c.highDb) << c.hz;
    }
    EXPECT_EQ(speakerNamed("pc"), Speaker::pc);
    EXPECT_EQ(speakerNamed(speakerName(Speaker::clean)), Speaker::clean);
    EXPECT_FALSE(speakerNamed("loud"));
}

TEST(PcSpeaker, TheSignalThroughItIsSofterAtTheHarmonics) {
    // A 2 kHz square wave: through the cone, its harmonics from 6 kHz up are weaker, so its
    // edges are less steep; silence is still silence.
    SpeakerSignal clean, pc;
    pc.setSpeaker(Speaker::pc);
    for (SpeakerSignal* s : {&clean, &pc}) s->span(2000, 0, 9600);
    const auto a = render(clean, 14400);
    const auto b = render(pc, 14400);
    EXPECT_LT(steepest(b, 2000, 9000), steepest(a, 2000, 9000) * 7 / 10);
    for (std::size_t i = 9600 + 960 + delay; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << i;
}

// Power of an odd-harmonic series at f against all else, from a Blackman-Harris spectrum.
double nonHarmonicShare(const std::vector<double>& x, double hz) {
    const std::size_t n = x.size();
    std::vector<std::complex<double>> a(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1);
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        a[i] = x[i] * w;
    }
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
    const double binHz = static_cast<double>(sampleRateHz) / static_cast<double>(n);
    double harmonic = 0, other = 0;
    for (std::size_t k = 1; k < n / 2; ++k) {
        const double f = static_cast<double>(k) * binHz;
        const double power = std::norm(a[k]);
        bool near = f < 20.0;  // what is left of the high-pass at the start
        for (double h = hz; h < sampleRateHz / 2.0 && !near; h += 2 * hz) near = std::abs(f - h) < 12 * binHz;
        (near ? harmonic : other) += power;
    }
    return other / (harmonic + other);
}

TEST(SpeakerSignalRender, HighPitchesDoNotAlias) {
    for (const int hz : {1373, 2093, 4186, 7902}) {
        SpeakerSignal signal;
        signal.tone(hz, 0, 2000);
        const auto out = render(signal, 24000 + 32768);
        std::vector<double> x(out.begin() + 24000, out.end());
        EXPECT_LT(nonHarmonicShare(x, hz), 1e-6) << hz;

        // The same measure on a plain sampled square wave finds its aliases.
        std::vector<double> naive(32768);
        for (std::size_t i = 0; i < naive.size(); ++i) {
            naive[i] = std::fmod(static_cast<double>(i) * hz / sampleRateHz, 1.0) < 0.5 ? 1.0 : -1.0;
        }
        EXPECT_GT(nonHarmonicShare(naive, hz), 1e-3) << hz;
    }
}

}  // namespace
}  // namespace quorevan::host
