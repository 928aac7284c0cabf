#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "hosts/common/keys/Gamepad.hpp"
#include "hosts/common/keys/Typematic.hpp"
#include "hosts/common/live/FramePacer.hpp"
#include "hosts/common/sound/SoundClock.hpp"
#include "hosts/common/sound/SpeakerSignal.hpp"
#include "platform/Host.hpp"
#include "platform/Screen.hpp"

namespace quorevan {
struct Machine;
}

namespace quorevan::web {

// What a test page may ask of the host: to stop after a given frame, and to keep the tones and
// samples it made. None of it changes what the game decides, only when it goes on.
struct TestRecord {
    struct Tone {
        int frequencyHz;
        std::int64_t startTicks32;
        int durationTicks32;  // -1: the speaker was stopped at startTicks32
    };
    bool enabled = false;
    std::int64_t holdAfterFrame = 0;  // 0: never
    bool holding = false;
    std::vector<Tone> tones;
    std::vector<std::int16_t> samples;
    std::int64_t keysTyped = 0;  // every key handed to the keyboard, taken or lost
};

// How the page plays the speaker.
struct SoundChoice {
    bool device = false;  // an audio device is open
    int volumePercent = host::defaultVolumePercent;
    host::Speaker speaker = host::Speaker::clean;
};

// Runs the game in a browser tab. The game's waits sleep through Asyncify, giving the page its
// events; the sound clock is the audio device's (the steady clock's when there is none); a
// hidden tab stops the game, its clocks and its pace, and lets it go on as if no time passed.
class WebHost final : public Host {
public:
    // Samples rendered at a time, and how far ahead of the device the rendering keeps: the page
    // wakes at least every 10 ms, and the device must never run dry in between.
    static constexpr int requestSamples = 480;
    static constexpr int bufferSamples = 4 * requestSamples;
    // The game queues its next tone in the same thread, before any more is rendered, so a short
    // lead suffices; a tab held up past it still grows the lead as on the desktop.
    static constexpr int leadSamples = requestSamples;
    static constexpr int longestLeadSamples = 10 * requestSamples;
    static constexpr int longestSleepMs = 10;
    static constexpr int longestKeySleepMs = 1000;
    static constexpr int longestHiddenSleepMs = 1000;
    static constexpr std::int64_t farewellNanoseconds = 1'500'000'000;
    static constexpr std::size_t longestTestRecording = 60 * host::sampleRateHz;
    // A device silent this long rests (suspended) until the next tone.
    static constexpr int restAfterSamples = host::sampleRateHz;

    WebHost(SoundChoice sound, int framesPerSecond, host::PadMap padMap);

    void attach(Machine& machine) { machine_ = &machine; }

    std::int64_t nowTicks32() override;
    void waitUntilTicks32(std::int64_t ticks32) override;
    void toneQueued(int frequencyHz, std::int64_t startTicks32, int durationTicks32) override;
    void speakerStopped(std::int64_t atTicks32) override;
    void awaitKey() override;
    void gameBegins(const GameState&) override;
    void frameBegins(const GameState&) override;
    void frameEnds(const GameState&) override;
    void gameEnds(const GameState&) override;
    void moment(Moment moment) override;

    // From the page. `code` tells held keys apart for the PC's key repeat.
    void keyDown(std::int64_t code, std::optional<KeyText> key);
    void keyUp(std::int64_t code);
    void keysReleased() { typematic_.releaseAll(); }
    void padButton(int pad, host::PadButton button, bool down);
    void padStick(int pad, int x, int y);
    void padGone(int pad);
    void setHidden(bool hidden);
    // The player's volume and speaker, from the next sample rendered on.
    void setSound(int volumePercent, host::Speaker speaker);
    bool resting() const { return resting_; }

    std::int64_t frames() const { return frames_; }
    // The sound clock as the game last read it.
    std::int64_t lastTicks32() const { return host::ticks32AtSample(lastClock_); }
    TestRecord& test() { return test_; }
    const Screen* screen() const;

private:
    std::int64_t nowNanoseconds() const;
    std::int64_t clockSamples();
    static constexpr std::int64_t noLimit = INT64_MAX;
    void feedSound(std::int64_t limit = noLimit);
    void present();
    void followPad();
    void type(KeyText key);
    void typeRepeats();
    void padKeys(int pad, const std::vector<host::PadKey>& keys);
    host::PadScreen screenAtHand() const;
    // Sleeps once, up to `ms`, feeding the sound first; stays while the tab is hidden.
    void sleepFor(int ms);
    void sleepUntil(std::int64_t deadlineNanoseconds);

    Machine* machine_ = nullptr;
    SoundChoice sound_;
    host::SpeakerSignal signal_;
    host::SoundClock clock_{leadSamples, requestSamples, 250'000'000};
    host::FramePacer pacer_;
    std::int64_t pictureNanoseconds_;
    std::int64_t start_;
    std::int64_t lastClock_ = 0;
    std::int64_t waitLimit_ = noLimit;
    std::int64_t frames_ = 0;
    bool hidden_ = false;
    bool resting_ = false;
    double hiddenSinceMs_ = 0.0;
    double hiddenTotalMs_ = 0.0;
    host::Typematic typematic_;
    host::PadMap padMap_;
    host::PadScreenTracker padScreens_;
    std::map<int, host::Gamepad> gamepads_;
    int shownPad_ = -1;
    bool shown_ = false;
    Screen::Pixels shownPixels_{};
    std::array<int, 3> shownLook_{};
    std::vector<std::uint8_t> rgba_;
    std::array<std::int16_t, requestSamples> chunk_{};
    TestRecord test_;
};

}  // namespace quorevan::web
