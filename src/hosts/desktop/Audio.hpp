#pragma once

#include <SDL_audio.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "hosts/common/live/LiveHost.hpp"
#include "hosts/common/sound/SoundClock.hpp"
#include "hosts/common/sound/SpeakerSignal.hpp"

namespace quorevan::desktop {

// The speaker through SDL audio: 48 000 Hz, mono, signed 16-bit, small requests. The device
// pulls samples from the speaker signal on its own thread and drives the sound clock.
class Audio final : public host::LiveSound {
public:
    // 10 ms a request: small, and a whole number of milliseconds, which SDL's disk driver waits.
    static constexpr int requestSamples = 480;
    // Four requests of lead: the game has at least three requests' time (30 ms, time enough on a
    // busy machine) to queue the next tone once its wait ends. On one so busy that the game
    // misses that, the lead grows, up to 100 ms.
    static constexpr int leadSamples = 4 * requestSamples;
    static constexpr int longestLeadSamples = 10 * requestSamples;

    Audio() = default;
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;
    ~Audio();

    // A device silent this long rests (paused) until the next tone.
    static constexpr int restAfterSamples = host::sampleRateHz;

    // Opens the default output; false with the reason when there is none.
    bool open(std::string& whyNot, int volumePercent, host::Speaker speaker);

    std::int64_t clockSamples(std::int64_t nowNanoseconds) override;
    // The device's thread keeps its own time: `now` is not needed.
    Queued tone(int frequencyHz, std::int64_t startTicks32, int durationTicks32, std::int64_t now) override;
    void stop(std::int64_t atTicks32) override;
    // The device feeds itself; tending it is letting it rest.
    std::optional<std::int64_t> tend(std::int64_t, std::int64_t) override { return restIfSilent(); }
    // Lets the device rest (closed) once the speaker has been silent for a while; the sound
    // clock then runs by real time, and the next tone opens the device where the clock has come
    // to. A device that cannot be opened again leaves the game silent (one line says so), with
    // the same timing. Returns how far the device had played when it began to rest, if it did now.
    std::optional<std::int64_t> restIfSilent();

    // The run is suspended: the device stops taking samples, so the signal and the tones
    // waiting stand where they are.
    void suspend() override;
    // The run goes on after `suspendedNanoseconds`, which the clock leaves out.
    void resume(std::int64_t suspendedNanoseconds) override;

    // The player's choices, at once: the game's sound from the next sample on.
    void setVolume(int percent);
    void setSpeaker(host::Speaker speaker);
    // A short tone at the game's volume and speaker outside the game's sound, while the run is
    // suspended (the menu's volume as it slides): the game's signal, its clock and the tones
    // waiting stand where they are.
    void preview();
    static constexpr int previewHz = 440;
    static constexpr int previewSamples = host::sampleRateHz / 8;

private:
    static void pull(void* self, Uint8* stream, int length);
    // The steady clock less the time spent suspended.
    std::int64_t runNanoseconds() const;
    bool openDevice(std::string& whyNot);

    std::mutex mutex_;
    host::SpeakerSignal signal_;
    host::SoundClock clock_{leadSamples, requestSamples, 250'000'000};
    std::int64_t suspendedNanoseconds_ = 0;
    // What plays while the run is suspended: a preview, else silence.
    host::SpeakerSignal preview_;
    int volume_ = 0;
    host::Speaker speaker_ = host::Speaker::clean;
    bool suspended_ = false;
    bool openedForPreview_ = false;  // the device rested, and came back for a preview only
    bool resting_ = false;           // the device closed while the speaker is silent
    bool lost_ = false;              // and it would not open again
    SDL_AudioDeviceID device_ = 0;
    bool subsystem_ = false;
};

// Nanoseconds of the steady clock, the one time base of the desktop host.
std::int64_t steadyNanoseconds();

}  // namespace quorevan::desktop
