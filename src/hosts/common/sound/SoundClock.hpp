#pragma once

#include <algorithm>
#include <cstdint>

namespace quorevan::host {

// The sound clock, in samples, when an audio device plays the speaker: it follows what the
// device has taken, running on between its requests by the time that passed, but never more
// than one request ahead, so a wait for a tone's end is a wait for the device. The clock
// leads the rendered samples by `leadSamples`, so a tone the game queues when its wait ends
// still lies ahead of the device, however the device's requests fall.
class SoundClock {
public:
    SoundClock(std::int64_t leadSamples, std::int64_t requestSamples, std::int64_t stallNanoseconds)
        : lead_(leadSamples), request_(requestSamples), stall_(stallNanoseconds) {}

    // The device has been handed every sample before `renderedEnd`, at time `atNanoseconds`.
    void rendered(std::int64_t renderedEnd, std::int64_t atNanoseconds);
    // The clock at a time not before the last rendered(). A device that stops asking for
    // longer than the stall limit no longer holds the clock: it runs on by real time.
    std::int64_t samplesAt(std::int64_t atNanoseconds) const;
    // A tone came after its time: the game was kept from running for longer than the lead.
    // More lead, up to `longest`, so that it does not happen again; the clock jumps ahead.
    void lengthenLead(std::int64_t samples, std::int64_t longest) {
        lead_ = std::max(lead_, std::min(lead_ + samples, longest));
    }
    std::int64_t lead() const { return lead_; }

    // The device rests (paused while nothing sounds): from `atNanoseconds` the clock runs on by
    // real time alone, from where it stood.
    void rest(std::int64_t atNanoseconds);
    // The device is woken: the clock goes on from where real time took it, and the device is to
    // render from the sample returned (the clock's reading less the lead).
    std::int64_t wake(std::int64_t atNanoseconds);
    bool resting() const { return resting_; }

private:
    std::int64_t lead_;
    std::int64_t request_;
    std::int64_t stall_;
    std::int64_t renderedEnd_ = 0;
    std::int64_t renderedAt_ = 0;
    bool resting_ = false;
    std::int64_t restStart_ = 0;  // the clock's reading when the device began to rest
    std::int64_t restAt_ = 0;
};

// Nanoseconds as whole samples, rounded down.
std::int64_t samplesIn(std::int64_t nanoseconds);
// Samples as nanoseconds, rounded up.
std::int64_t nanosecondsFor(std::int64_t samples);

}  // namespace quorevan::host
