/*
 * Turns tune strings and single sounds into timed tones for the host's speaker. A tune's text is
 * parsed into small steps, kept in a cache by its exact text, and the steps are then run in order:
 * setting steps change the length, tempo or octave, and note steps queue a tone and a rest.
 * Settings outlive the tune that made them, so the next tune starts from them until a reset. What
 * the host answers at construction decides whether stops are reported to it and whether cached
 * tunes run their notes at all.
 */
#include "platform/Speaker.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Host.hpp"

namespace quorevan {

namespace {

// Thirty-seconds of a tick in a whole note at one quarter per minute: 32 * 18.2 * 60 * 4.
constexpr int ticks32PerWholeNoteMinute = 139776;

int semitoneOf(char note) {
    switch (note) {
        case 'C': return 0;
        case 'D': return 2;
        case 'E': return 4;
        case 'F': return 5;
        case 'G': return 7;
        case 'A': return 9;
        default: return 11;  // 'B'
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int notePitchHz(int octave, char note) {
    // Seven octaves of twelve semitones, worked out once: tunes play in every frame of thrust.
    static const std::array<int, 7 * 12> pitches = [] {
        std::array<int, 7 * 12> table{};
        for (int i = 0; i < 7 * 12; ++i) {
            // Entry 33 is the A of octave 2 (2 * 12 + 9) at 440 Hz; twelve entries further, 45,
            // gives 880.
            table[static_cast<std::size_t>(i)] = static_cast<int>(std::lround(440.0 * std::pow(2.0, (i - 33) / 12.0)));
        }
        return table;
    }();
    const int index = std::clamp(octave, 0, 6) * 12 + semitoneOf(note);
    return pitches[static_cast<std::size_t>(index)];
}

// Rounds to the nearest unit, halves upwards, so a very short positive time can become 0.
int durationTicks32(double ticks) { return static_cast<int>(std::floor(ticks * ticks32PerTick + 0.5)); }

// untimed_ is worked out from stillClock_ and heard_, so both must be declared before it in the
// class. The closing retime() derives the note lengths, which a tune without L or T relies on.
Speaker::Speaker(Host& host)
    : host_(host),
      stillClock_(host.stillClock()),
      heard_(host.hearsTones()),
      untimed_(stillClock_ != nullptr && !heard_ && !host.readsSoundClock()) {
    retime();
}

int Speaker::queued() {
    drain(now());
    return count_;
}

// Moves lastEnd_ to the present along with emptying the queue, so no end time of a dropped tone
// stays behind.
void Speaker::stop() {
    const std::int64_t at = now();
    head_ = 0;
    count_ = 0;
    lastEnd_ = at;
    if (heard_) host_.speakerStopped(at);
}

void Speaker::sound(int frequencyHz, double ticks) {
    const int ticks32 = durationTicks32(ticks);
    // A duration that rounds to nothing silences the speaker and drops the queue instead of adding
    // to it.
    if (ticks32 <= 0) {
        stop();
        return;
    }
    enqueue(frequencyHz, ticks32);
}

void Speaker::beep() { sound(800, 4.0); }

namespace {

// The steps a tune's text spells, in order. A command letter with no number after it
// keeps its setting; letters and marks the game never writes are skipped.
template <typename Step>
void forEachStep(std::string_view tune, Step&& step) {
    using TuneStep = Speaker::TuneStep;
    std::size_t at = 0;
    const auto number = [&](int low, int high) {
        while (at < tune.size() && tune[at] == ' ') ++at;
        if (at >= tune.size() || !isDigit(tune[at])) return Speaker::keepValue;
        int value = 0;
        // The cap keeps value from overflowing: "123456" stops at 12345, which is clamped, and the
        // left-over 6 is skipped by the main loop.
        while (at < tune.size() && isDigit(tune[at]) && value < 10000) {
            value = value * 10 + (tune[at] - '0');
            ++at;
        }
        return static_cast<std::int16_t>(std::clamp(value, low, high));
    };
    while (at < tune.size()) {
        char c = tune[at++];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        switch (c) {
            case 'M':
                if (at < tune.size()) {
                    // The letter after M is consumed whatever it is, so in "MA" the A is not
                    // played as a note.
                    const char mode = tune[at++];
                    if (mode == 'F' || mode == 'f') step(TuneStep{'F', 0});
                    if (mode == 'B' || mode == 'b') step(TuneStep{'B', 0});
                }
                break;
            case 'L': step(TuneStep{'L', number(1, 64)}); break;
            case 'T': step(TuneStep{'T', number(32, 255)}); break;
            case 'O': step(TuneStep{'O', number(0, 6)}); break;
            case 'A':
            case 'B':
            case 'C':
            case 'D':
            case 'E':
            case 'F':
            case 'G': step(TuneStep{'N', c}); break;
            default: break;  // blanks and anything the game never writes
        }
    }
}

}  // namespace

// Splits a note into 7/8 tone and 1/8 rest in whole units: length 4 at tempo 120 gives 139776 /
// 480 = 291, so 254 and 36. The parser's lower limits of 1 and 32 keep the divisor above zero.
void Speaker::retime() {
    const int whole = ticks32PerWholeNoteMinute / (noteLength_ * tempo_);
    toneTicks32_ = std::max(whole * 7 / 8, 1);
    restTicks32_ = whole / 8;
}

void Speaker::run(TuneStep step) {
    switch (step.command) {
        case 'F': foreground_ = true; break;
        case 'B': foreground_ = false; break;
        case 'L':
            if (step.value != keepValue) noteLength_ = step.value;
            retime();
            break;
        case 'T':
            if (step.value != keepValue) tempo_ = step.value;
            retime();
            break;
        case 'O':
            if (step.value != keepValue) octave_ = step.value;
            break;
        default:
            enqueue(notePitchHz(octave_, static_cast<char>(step.value)), toneTicks32_);
            if (restTicks32_ > 0) enqueue(0, restTicks32_);
            break;
    }
}

// The result points into the cache and holds only until its slot is reused, so it must be used at
// once. Null means the text or its steps do not fit; the cache is then left unchanged.
const Speaker::ParsedTune* Speaker::parsed(std::string_view tune) {
    for (const ParsedTune& p : tunes_) {
        if (p.textLength == static_cast<int>(tune.size()) && std::equal(tune.begin(), tune.end(), p.text.begin())) {
            return &p;
        }
    }
    if (tune.size() > tuneTextCapacity) return nullptr;
    ParsedTune entry;
    bool fits = true;
    forEachStep(tune, [&](TuneStep step) {
        if (entry.stepCount == tuneStepCapacity) {
            fits = false;
            return;
        }
        entry.steps[static_cast<std::size_t>(entry.stepCount++)] = step;
        // Settings are also listed apart, so that play() can apply them without the notes.
        if (step.command != 'N') entry.settings[static_cast<std::size_t>(entry.settingCount++)] = step;
    });
    if (!fits) return nullptr;
    std::copy(tune.begin(), tune.end(), entry.text.begin());
    entry.textLength = static_cast<int>(tune.size());
    // Slots are replaced in turn, the oldest entry first, however often it is played.
    ParsedTune& slot = tunes_[static_cast<std::size_t>(nextTune_)];
    nextTune_ = (nextTune_ + 1) % parsedTuneEntries;
    slot = entry;
    return &slot;
}

void Speaker::play(std::string_view tune) {
    if (const ParsedTune* p = parsed(tune)) {
        // Cruisers fire a tune every frame late in a game: unheard and untimed, its notes are nothing.
        const int count = untimed_ ? p->settingCount : p->stepCount;
        const auto& steps = untimed_ ? p->settings : p->steps;
        for (int i = 0; i < count; ++i) run(steps[static_cast<std::size_t>(i)]);
        return;
    }
    // A tune that cannot be cached is parsed afresh at each play and runs every step directly.
    forEachStep(tune, [this](TuneStep step) { run(step); });
}

void Speaker::reset() {
    stop();
    foreground_ = true;
    noteLength_ = 4;
    tempo_ = 120;
    octave_ = 4;
    // Must follow the new length and tempo, since it computes the tone and rest from them.
    retime();
}

}  // namespace quorevan
