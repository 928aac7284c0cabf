#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quorevan {

class Host;

inline constexpr int speakerQueueEntries = 256;
// One clock tick is 1/18.2 s; durations are kept in whole 1/32 ticks.
inline constexpr double ticksPerSecond = 18.2;
inline constexpr int ticks32PerTick = 32;

// Equal-tempered, A of octave 2 at 440 Hz, rounded to whole hertz.
int notePitchHz(int octave, char note);
// A tick count as whole 1/32 ticks, halves upward.
int durationTicks32(double ticks);

// The one-voice speaker: tones and tunes, in the foreground or the background mode,
// timed against the host's sound clock.
class Speaker {
public:
    explicit Speaker(Host& host) : host_(host) {}

    void sound(int frequencyHz, double ticks);
    void beep();
    void play(std::string_view tune);
    // Silences at once and returns the tune state to its start values.
    void reset();

    bool foreground() const { return foreground_; }
    int noteLength() const { return noteLength_; }
    int tempo() const { return tempo_; }
    int octave() const { return octave_; }
    int queued();

private:
    void enqueue(int frequencyHz, int ticks32);
    void stop();
    void drain(std::int64_t now);
    void playNote(char note);

    Host& host_;
    bool foreground_ = true;
    int noteLength_ = 4;
    int tempo_ = 120;
    int octave_ = 4;
    std::array<std::int64_t, speakerQueueEntries> ends_{};
    int head_ = 0;
    int count_ = 0;
    std::int64_t lastEnd_ = 0;
};

}  // namespace quorevan
