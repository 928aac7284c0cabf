#pragma once

#include <cstdint>
#include <span>

#include "platform/KeyText.hpp"

namespace quorevan::host {

// What a live host tells whoever watches it for a test: the schedule it made (each tone, key,
// wait, frame, suspension and rest of the audio device, with the sound clock in samples as it
// stood), so a test follows the program by its own clock instead of by sleeps. None of it
// changes what the game decides.
class LiveObserver {
public:
    enum class Event {
        picture,   // a picture of the image build is shown
        farewell,  // the farewell line is up
        suspend,   // the run stands still
        resume,    // and goes on
        rest,      // the audio device rests; the sample is how far it had played
        wake,      // a tone woke it; the sample is where it plays on from
    };

    virtual ~LiveObserver() = default;

    // `deviceSample`: how far the device had played as the tone came.
    virtual void tone(int /*frequencyHz*/, std::int64_t /*startTicks32*/, int /*durationTicks32*/,
                      std::int64_t /*deviceSample*/) {}
    virtual void stopped(std::int64_t /*atTicks32*/) {}
    // `kept`: false when the type-ahead was full. `runNanoseconds`: the key repeat's time base.
    virtual void key(KeyText /*key*/, bool /*repeat*/, bool /*kept*/, std::int64_t /*clockSample*/,
                     std::int64_t /*runNanoseconds*/) {}
    virtual void awaitingKey(std::int64_t /*clockSample*/) {}
    virtual void frameShown(std::int64_t /*frame*/, int /*sectors*/, std::int64_t /*clockSample*/) {}
    virtual void event(Event, std::int64_t /*sample*/) {}
    // Samples a sound rendered on the game's own thread handed its device.
    virtual void samples(std::span<const std::int16_t>) {}
    // While true after a frame, the run waits there: time goes on and keys still come.
    virtual bool holding() { return false; }
};

}  // namespace quorevan::host
