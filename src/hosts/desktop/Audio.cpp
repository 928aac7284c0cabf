#include "hosts/desktop/Audio.hpp"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <span>

namespace quorevan::desktop {

std::int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Audio::~Audio() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Audio::open(std::string& whyNot, int volumePercent, host::Speaker speaker) {
    setVolume(volumePercent);
    setSpeaker(speaker);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        whyNot = SDL_GetError();
        return false;
    }
    subsystem_ = true;
    if (!openDevice(whyNot)) return false;
    {
        const std::lock_guard lock(mutex_);
        clock_.rendered(0, runNanoseconds());
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

bool Audio::openDevice(std::string& whyNot) {
    SDL_AudioSpec wanted{};
    wanted.freq = host::sampleRateHz;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = requestSamples;
    wanted.callback = &Audio::pull;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts if the device differs, and the callback keeps its size.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        whyNot = SDL_GetError();
        return false;
    }
    return true;
}

void Audio::pull(void* self, Uint8* stream, int length) {
    auto& audio = *static_cast<Audio*>(self);
    const std::span samples(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(length) / 2);
    const std::lock_guard lock(audio.mutex_);
    if (audio.suspended_) {
        // The game's signal and clock stand; only a preview sounds.
        audio.preview_.render(samples);
        return;
    }
    if (audio.resting_) {
        // Called once more as the device closes: silence, and the clock keeps to real time.
        std::fill(samples.begin(), samples.end(), std::int16_t{0});
        return;
    }
    audio.signal_.render(samples);
    audio.clock_.rendered(audio.signal_.position(), audio.runNanoseconds());
}

std::int64_t Audio::clockSamples(std::int64_t nowNanoseconds) {
    const std::lock_guard lock(mutex_);
    return clock_.samplesAt(nowNanoseconds);
}

Audio::Queued Audio::tone(int frequencyHz, std::int64_t startTicks32, int durationTicks32, std::int64_t) {
    bool wake = false;
    Queued queued;
    {
        const std::lock_guard lock(mutex_);
        if (resting_ && !lost_) {
            // The device takes up again where real time has brought the clock; until it asks
            // for samples, the clock waits for it as it always does.
            signal_.skipTo(clock_.wake(runNanoseconds()));
            resting_ = false;
            wake = true;
        }
        queued.device = signal_.position();
        const std::int64_t lateBefore = signal_.lateSamples();
        signal_.tone(frequencyHz, startTicks32, durationTicks32);
        if (signal_.lateSamples() > lateBefore) clock_.lengthenLead(requestSamples, longestLeadSamples);
    }
    if (wake) {
        // Outside the lock: the device's thread takes it in pull().
        std::string whyNot;
        if (openDevice(whyNot)) {
            SDL_PauseAudioDevice(device_, 0);
            queued.wokeAt = queued.device;
        } else {
            {
                const std::lock_guard lock(mutex_);
                clock_.rest(runNanoseconds());
                resting_ = true;
                lost_ = true;
            }
            std::fprintf(stderr, "quorevan: no sound (%s); playing silently\n", whyNot.c_str());
        }
    }
    return queued;
}

std::int64_t Audio::runNanoseconds() const { return steadyNanoseconds() - suspendedNanoseconds_; }

void Audio::suspend() {
    {
        const std::lock_guard lock(mutex_);
        suspended_ = true;
    }
    // Returns once the device's thread is out of the callback and stays out.
    if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
}

void Audio::resume(std::int64_t suspendedNanoseconds) {
    bool close = false;
    {
        const std::lock_guard lock(mutex_);
        suspendedNanoseconds_ += suspendedNanoseconds;
        suspended_ = false;
        close = openedForPreview_;
        openedForPreview_ = false;
    }
    if (device_ == 0) return;
    if (close) {
        // Back to rest, as it was before the preview.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        return;
    }
    SDL_PauseAudioDevice(device_, 0);
}

void Audio::setVolume(int percent) {
    const std::lock_guard lock(mutex_);
    volume_ = percent;
    signal_.setVolume(percent);
}

void Audio::setSpeaker(host::Speaker speaker) {
    const std::lock_guard lock(mutex_);
    speaker_ = speaker;
    signal_.setSpeaker(speaker);
}

void Audio::preview() {
    bool open = false;
    {
        const std::lock_guard lock(mutex_);
        if (!suspended_ || lost_) return;
        preview_ = host::SpeakerSignal{};
        preview_.setVolume(volume_);
        preview_.setSpeaker(speaker_);
        preview_.span(previewHz, 0, previewSamples);
        open = device_ == 0;
        if (open) openedForPreview_ = true;
    }
    if (open) {
        std::string whyNot;
        if (!openDevice(whyNot)) {
            const std::lock_guard lock(mutex_);
            openedForPreview_ = false;
            return;
        }
    }
    SDL_PauseAudioDevice(device_, 0);
}

void Audio::stop(std::int64_t atTicks32) {
    const std::lock_guard lock(mutex_);
    signal_.stop(atTicks32);
}

std::optional<std::int64_t> Audio::restIfSilent() {
    std::int64_t playedTo = 0;
    {
        const std::lock_guard lock(mutex_);
        if (resting_ || !signal_.resting() || signal_.quietSamples() < restAfterSamples) return std::nullopt;
        clock_.rest(runNanoseconds());
        resting_ = true;
        playedTo = signal_.position();
    }
    // A paused device still wakes a hundred times a second to be handed silence: closed, it
    // costs nothing. Outside the lock, as the device's thread ends after its last pull().
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    return playedTo;
}

}  // namespace quorevan::desktop
