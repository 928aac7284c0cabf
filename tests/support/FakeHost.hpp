#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/Host.hpp"

namespace quorevan::testing {

struct ToneEvent {
    int frequencyHz;
    std::int64_t start;
    int duration;
    bool operator==(const ToneEvent&) const = default;
    friend void PrintTo(const ToneEvent& t, std::ostream* os) {
        *os << "{" << t.frequencyHz << " Hz at " << t.start << " for " << t.duration << "}";
    }
};

// A host for unit tests: a clock that moves only when the game waits, every tone kept,
// and a waiting read on an empty keyboard ends the test's run.
class FakeHost : public Host {
public:
    std::int64_t nowTicks32() override { return now; }
    void waitUntilTicks32(std::int64_t t) override {
        ++waits;
        if (t > now) now = t;
    }
    void toneQueued(int frequencyHz, std::int64_t start, int duration) override {
        tones.push_back({frequencyHz, start, duration});
    }
    void speakerStopped(std::int64_t) override { ++stops; }
    void awaitKey() override { throw RunEnded{}; }
    void frameBegins(const GameState&) override { ++frames; }

    std::int64_t now = 0;
    int waits = 0;
    int stops = 0;
    int frames = 0;
    std::vector<ToneEvent> tones;
};

}  // namespace quorevan::testing
