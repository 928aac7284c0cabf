#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/Host.hpp"

namespace quorevan {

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
    explicit Speaker(Host& host);

    void sound(int frequencyHz, double ticks);
    void beep();
    void play(std::string_view tune);
    // Silences at once and returns the tune state to its start values.
    void reset();

    bool foreground() const { return foreground_; }
    int noteLength() const { return noteLength_; }
    int tempo() const { return tempo_; }
    int octave() const { return octave_; }
    // Tones queued and not yet ended (none where no timeline is kept).
    int queued();

    // One command of a tune's text; a value of keepValue leaves the setting as it is.
    struct TuneStep {
        char command = 0;  // 'F' or 'B' for a mode, 'L', 'T', 'O', or 'N' for a note
        std::int16_t value = 0;
    };
    static constexpr std::int16_t keepValue = -1;

private:
    // The game plays a handful of short tunes over and over: each text is parsed once.
    static constexpr int tuneTextCapacity = 32;
    static constexpr int tuneStepCapacity = 32;
    static constexpr int parsedTuneEntries = 8;
    struct ParsedTune {
        std::array<char, tuneTextCapacity> text{};
        int textLength = -1;
        int stepCount = 0;
        std::array<TuneStep, tuneStepCapacity> steps{};
        // The steps that are no note: all a speaker that keeps no timeline plays of it.
        int settingCount = 0;
        std::array<TuneStep, tuneStepCapacity> settings{};
    };

    // Queue places wrap by a mask: the queue holds a power of two of entries.
    static_assert((speakerQueueEntries & (speakerQueueEntries - 1)) == 0);
    static constexpr int queueIndexMask = speakerQueueEntries - 1;

    // Every tone comes through here, dozens a frame late in a game: kept inline, with no
    // call to the host when its clock is still and nobody hears.
    void enqueue(int frequencyHz, int ticks32) {
        if (untimed_) return;
        std::int64_t at = now();
        if (foreground_) {
            // Start exactly where the sound before ends, so a run of tones keeps its length;
            // everything queued has ended by then.
            if (lastEnd_ > at) waitUntil(lastEnd_);
            count_ = 0;
        } else {
            drain(at);
            if (count_ >= speakerQueueEntries) at = waitForRoom();
        }
        const std::int64_t start = std::max(at, lastEnd_);
        const std::int64_t end = start + ticks32;
        ends_[static_cast<std::size_t>((head_ + count_) & queueIndexMask)] = end;
        ++count_;
        lastEnd_ = end;
        if (heard_) host_.toneQueued(frequencyHz, start, ticks32);
    }
    // The queue is full: waits for its oldest tones to end; the time then. In a run with a
    // still clock the queue stays full, and every background tone comes here.
    std::int64_t waitForRoom() {
        std::int64_t at = 0;
        while (count_ >= speakerQueueEntries) {
            waitUntil(ends_[static_cast<std::size_t>(head_)]);
            at = now();
            drain(at);
        }
        return at;
    }
    void stop();
    std::int64_t now() { return stillClock_ != nullptr ? *stillClock_ : host_.nowTicks32(); }
    void waitUntil(std::int64_t ticks32) {
        if (stillClock_ == nullptr) {
            host_.waitUntilTicks32(ticks32);
        } else if (*stillClock_ < ticks32) {
            *stillClock_ = ticks32;
        }
    }
    void drain(std::int64_t now) {
        while (count_ > 0 && ends_[static_cast<std::size_t>(head_)] <= now) {
            head_ = (head_ + 1) & queueIndexMask;
            --count_;
        }
    }
    void retime();
    void run(TuneStep step);
    const ParsedTune* parsed(std::string_view tune);

    Host& host_;
    std::int64_t* stillClock_;  // the host's clock, kept here, or null: the host is asked
    bool heard_;
    bool untimed_;  // a still clock that nothing reads, and no one hears: no timeline kept
    bool foreground_ = true;
    int noteLength_ = 4;
    int tempo_ = 120;
    int octave_ = 4;
    int toneTicks32_ = 0;  // a note's sound and silence at the current length and tempo
    int restTicks32_ = 0;
    std::array<ParsedTune, parsedTuneEntries> tunes_{};
    int nextTune_ = 0;
    std::array<std::int64_t, speakerQueueEntries> ends_{};
    int head_ = 0;
    int count_ = 0;
    std::int64_t lastEnd_ = 0;
};

}  // namespace quorevan
