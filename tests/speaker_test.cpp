#include "platform/Speaker.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Rng.hpp"
#include "support/FakeHost.hpp"

namespace quorevan {
namespace {

using testing::FakeHost;
using testing::ToneEvent;

TEST(Pitch, EqualTemperedFromA440) {
    const std::tuple<int, char, int> cases[] = {{0, 'C', 65},  {2, 'A', 440}, {6, 'B', 7902},
                                                {0, 'A', 110}, {1, 'D', 147}, {4, 'C', 1047}};
    for (const auto& [octave, note, hz] : cases) EXPECT_EQ(notePitchHz(octave, note), hz) << octave << note;
}

TEST(Duration, WholeThirtySecondsOfATickHalvesUp) {
    const std::pair<double, int> cases[] = {{0.5, 16},   {0.1, 3},      {1.0, 32},           {10.0, 320}, {4.0, 128},
                                            {0.01f, 0},  {0.02f, 1},    {0.04f, 1},          {0.05f, 2},  {0.30f, 10},
                                            {0.32f, 10}, {1.0 / 64, 1}, {1.0 / 64 - 1e-9, 0}};
    for (const auto& [ticks, expected] : cases) EXPECT_EQ(durationTicks32(ticks), expected) << ticks;
}

TEST(SpeakerNotes, LengthAndTempoSetToneAndSilence) {
    struct Case {
        const char* tune;
        std::vector<ToneEvent> tones;
    };
    const Case cases[] = {
        // 139776 / (64 * 255) = 8 thirty-seconds: 7 of tone, 1 of silence.
        {"MB L64 T255 O0 A", {{110, 0, 7}, {0, 7, 1}}},
        // The start values: quarter notes at 120, octave 4: 291 = 254 + 36.
        {"MB C", {{1047, 0, 254}, {0, 254, 36}}},
        {"MB O6 L64 T255 B", {{7902, 0, 7}, {0, 7, 1}}},
        {"MB L32 T255 O2 A", {{440, 0, 14}, {0, 14, 2}}},
    };
    for (const Case& c : cases) {
        FakeHost host;
        Speaker speaker(host);
        speaker.play(c.tune);
        EXPECT_EQ(host.tones, c.tones) << c.tune;
    }
}

TEST(SpeakerNotes, ATuneParsedOnceStillPlaysInTheSettingsOfTheMoment) {
    FakeHost host;
    Speaker speaker(host);
    speaker.play("MB C");
    speaker.play("L64 T255 O0");
    speaker.play("MB C");
    speaker.play("l t o6");  // a letter without a number keeps its setting
    speaker.play("MB C");
    speaker.play("MB D");  // as long as a text already parsed
    const std::vector<ToneEvent> expected = {{1047, 0, 254}, {0, 254, 36}, {65, 290, 7},   {0, 297, 1},
                                             {4186, 298, 7}, {0, 305, 1},  {4699, 306, 7}, {0, 313, 1}};
    EXPECT_EQ(host.tones, expected);
}

// Texts the parsed store keeps and texts too long for it: a second play after a reset,
// from the store where it fits, repeats the first tone for tone.
TEST(SpeakerNotes, ReplayedTunesRepeatTheirFirstPlay) {
    const char* const tunes[] = {
        "O1 A B C D A B C D",
        "MB L64 T255 C",
        "mb l16 t200 o3 c d e f g a b",
        "MF L8 C MB D MF E",
        "L0 T999 O9 A L T O B Mx C",
        "MB L64 T255 O2 A B C D E F G A B C D E F G A B C D E F G",
        "MB L64 T255 O2 ABCDEFGABCDEFGABCDEFGABCDEFGABCDEFG",
    };
    const auto relative = [](const std::vector<ToneEvent>& tones, std::size_t from) {
        std::vector<std::pair<int, int>> out;
        for (std::size_t i = from; i < tones.size(); ++i) out.emplace_back(tones[i].frequencyHz, tones[i].duration);
        return out;
    };
    for (const char* tune : tunes) {
        FakeHost host;
        Speaker speaker(host);
        speaker.play(tune);
        const std::size_t first = host.tones.size();
        ASSERT_GT(first, 0u) << tune;
        speaker.reset();
        speaker.play(tune);
        EXPECT_EQ(relative(host.tones, first),
                  relative(std::vector<ToneEvent>(host.tones.begin(), host.tones.begin() + first), 0))
            << tune;
    }
}

TEST(SpeakerForeground, EachToneWaitsForEverythingBefore) {
    FakeHost host;
    Speaker speaker(host);
    speaker.play("MB L64 T255 O1 A B");  // 4 entries, 16/32 in all, queued at once
    EXPECT_EQ(host.waits, 0);
    speaker.play("MF");
    speaker.sound(500, 0.5);
    EXPECT_EQ(host.now, 16) << "waited for the queued notes";
    speaker.sound(600, 0.5);
    EXPECT_EQ(host.now, 32);
    EXPECT_EQ(host.tones.back(), (ToneEvent{600, 32, 16}));
}

TEST(SpeakerForeground, HundredHalfTickTonesLastFiftyTicks) {
    FakeHost host;
    Speaker speaker(host);
    Rng rng;
    for (int i = 0; i < 100; ++i) speaker.sound(static_cast<int>(2000 * rng.rnd() + 100), 0.5);
    const ToneEvent& last = host.tones.back();
    EXPECT_EQ(last.start + last.duration, 50 * 32);
    for (std::size_t i = 1; i < host.tones.size(); ++i) {
        ASSERT_EQ(host.tones[i].start, host.tones[i - 1].start + 16) << "tones follow each other exactly";
    }
}

TEST(SpeakerBackground, QueueHolds256AndThenWaits) {
    FakeHost host;
    Speaker speaker(host);
    speaker.play("MB");
    for (int i = 0; i < 256; ++i) speaker.sound(1000, 0.1);
    EXPECT_EQ(host.waits, 0);
    EXPECT_EQ(host.now, 0);
    speaker.sound(1000, 0.1);
    EXPECT_EQ(host.waits, 1);
    EXPECT_EQ(host.now, 3) << "waited only for the first entry to end";
    EXPECT_EQ(host.tones.back().start, 256 * 3);
}

TEST(SpeakerStop, ZeroLengthSilencesAndDropsTheQueue) {
    FakeHost host;
    Speaker speaker(host);
    speaker.play("MB");
    for (int i = 0; i < 10; ++i) speaker.sound(1000, 1.0);
    speaker.sound(440, 0.01);
    EXPECT_EQ(host.stops, 1);
    EXPECT_EQ(host.tones.size(), 10u) << "nothing queued for the silencing call";
    EXPECT_EQ(speaker.queued(), 0);
    speaker.sound(300, 1.0);
    EXPECT_EQ(host.tones.back(), (ToneEvent{300, 0, 32})) << "the next tone starts at once";
}

TEST(SpeakerReset, ReturnsToStartValues) {
    FakeHost host;
    Speaker speaker(host);
    speaker.play("MB L64 T255 O2");
    speaker.reset();
    EXPECT_TRUE(speaker.foreground());
    EXPECT_EQ(speaker.noteLength(), 4);
    EXPECT_EQ(speaker.tempo(), 120);
    EXPECT_EQ(speaker.octave(), 4);
    EXPECT_EQ(host.stops, 1);
}

TEST(SpeakerBeep, IsEightHundredHertzForFourTicks) {
    FakeHost host;
    Speaker speaker(host);
    speaker.beep();
    EXPECT_EQ(host.tones, (std::vector<ToneEvent>{{800, 0, 128}}));
}

TEST(Generator, StepsFromTheLaunchStateAndReseedsKeepingTheLowByte) {
    Rng rng;
    EXPECT_EQ(rng.state(), 5u);
    rng.rnd();
    EXPECT_EQ(rng.state(), (5u * 214013u + 1744579u) % (1u << 24));
    const std::uint32_t low = rng.state() & 0xFF;
    rng.randomize(1);
    EXPECT_EQ(rng.state(), 256u + low);
    Rng copy = rng;
    const float r = rng.rnd();
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, 1.0f);
    EXPECT_EQ(r, static_cast<float>(rng.state()) / 16777216.0f);
    EXPECT_NE(copy.state(), rng.state());
}

// A still clock that nothing reads and no one hears: the speaker keeps no timeline (the clock
// stays, nothing is queued) but every setting of the tunes as a timed one does.
TEST(SpeakerUntimed, KeepsTheSettingsAndNoTimeline) {
    struct Still : FakeHost {
        std::int64_t* stillClock() override { return &now; }
        bool hearsTones() const override { return false; }
        bool readsSoundClock() const override { return reads; }
        bool reads = true;
    };
    Still timedHost;
    Still untimedHost;
    untimedHost.reads = false;
    Speaker timed(timedHost);
    Speaker untimed(untimedHost);
    for (Speaker* s : {&timed, &untimed}) {
        s->play("MB T200 L8 O2 C D E");
        s->sound(500, 3.0);
        s->play("MF L16 A O5");
    }
    EXPECT_GT(timedHost.now, 0);
    EXPECT_GT(timed.queued() + static_cast<int>(timedHost.now), 0);
    EXPECT_EQ(untimedHost.now, 0) << "no wait moved the clock";
    EXPECT_EQ(untimed.queued(), 0);
    EXPECT_EQ(untimed.foreground(), timed.foreground());
    EXPECT_EQ(untimed.noteLength(), timed.noteLength());
    EXPECT_EQ(untimed.tempo(), timed.tempo());
    EXPECT_EQ(untimed.octave(), timed.octave());
    EXPECT_TRUE(untimedHost.tones.empty());
    EXPECT_TRUE(timedHost.tones.empty());
}

}  // namespace
}  // namespace quorevan
