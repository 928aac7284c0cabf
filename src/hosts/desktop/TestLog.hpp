#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/KeyText.hpp"

namespace quorevan::desktop {

// What the end-to-end tests read to follow the program by its own schedule instead of by
// sleeps and silent gaps: one line for each tone queued, each key typed, each read that found
// no key, each play frame, each suspension and each rest of the audio device, written as it
// happens. Off unless the
// environment names a file (QUOREVAN_TEST_LOG).
class TestLog {
public:
    static constexpr const char* variable = "QUOREVAN_TEST_LOG";

    TestLog() = default;
    TestLog(const TestLog&) = delete;
    TestLog& operator=(const TestLog&) = delete;
    ~TestLog();

    // Opens the file the environment names, if it does; false with the reason if it cannot.
    bool open(std::string& whyNot);
    bool on() const { return file_ != nullptr; }

    // Samples are on the speaker's timeline; `device` is how far the device had played.
    void tone(int frequencyHz, std::int64_t beginSample, std::int64_t endSample, std::int64_t device);
    void stop(std::int64_t sample);
    // `runMicroseconds`: the host's steady time less its suspensions, the key repeat's time base.
    void key(KeyText key, bool repeat, bool kept, std::int64_t clockSample, std::int64_t runMicroseconds);
    void awaitKey(std::int64_t clockSample);
    void frame(std::int64_t frame, int sectors, std::int64_t clockSample);
    void event(const char* what, std::int64_t clockSample);

private:
    std::FILE* file_ = nullptr;
};

}  // namespace quorevan::desktop
