#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "hosts/common/live/LiveObserver.hpp"
#include "platform/KeyText.hpp"

namespace quorevan::desktop {

// What the end-to-end tests read to follow the program by its own schedule instead of by
// sleeps and silent gaps: one line for each tone queued, each key typed, each read that found
// no key, each play frame, each suspension and each rest of the audio device, written as it
// happens. Off unless the
// environment names a file (QUOREVAN_TEST_LOG). The live host tells it, as its observer.
class TestLog final : public host::LiveObserver {
public:
    static constexpr const char* variable = "QUOREVAN_TEST_LOG";

    TestLog() = default;
    TestLog(const TestLog&) = delete;
    TestLog& operator=(const TestLog&) = delete;
    ~TestLog();

    // Opens the file the environment names, if it does; false with the reason if it cannot.
    bool open(std::string& whyNot);
    bool on() const { return file_ != nullptr; }

    // Lines on the speaker's timeline, in samples: `tone FREQ BEGIN END DEVICE`, `stop AT`; `key
    // HEX press|repeat[-lost] CLOCK MICROSECONDS` (the run's time, the key repeat's base);
    // `await CLOCK`; `frame N SECTORS CLOCK`; and `WHAT SAMPLE` for each event.
    void tone(int frequencyHz, std::int64_t startTicks32, int durationTicks32, std::int64_t deviceSample) override;
    void stopped(std::int64_t atTicks32) override;
    void key(KeyText key, bool repeat, bool kept, std::int64_t clockSample, std::int64_t runNanoseconds) override;
    void awaitingKey(std::int64_t clockSample) override;
    void frameShown(std::int64_t frame, int sectors, std::int64_t clockSample) override;
    void event(Event event, std::int64_t sample) override;

private:
    std::FILE* file_ = nullptr;
};

}  // namespace quorevan::desktop
