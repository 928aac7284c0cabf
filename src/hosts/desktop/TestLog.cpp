#include "hosts/desktop/TestLog.hpp"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "hosts/common/sound/SpeakerSignal.hpp"

namespace quorevan::desktop {

TestLog::~TestLog() {
    if (file_ != nullptr) std::fclose(file_);
}

bool TestLog::open(std::string& whyNot) {
    const char* path = std::getenv(variable);
    if (path == nullptr || *path == '\0') return true;
    file_ = std::fopen(path, "w");
    if (file_ == nullptr) {
        whyNot = std::string("cannot write the test log ") + path + ": " + std::strerror(errno);
        return false;
    }
    // Line by line, so a reader sees each line as it happens.
    std::setvbuf(file_, nullptr, _IOLBF, 0);
    return true;
}

void TestLog::tone(int frequencyHz, std::int64_t startTicks32, int durationTicks32, std::int64_t deviceSample) {
    if (file_ == nullptr) return;
    std::fprintf(file_, "tone %d %" PRId64 " %" PRId64 " %" PRId64 "\n", frequencyHz,
                 host::sampleAtTicks32(startTicks32), host::sampleAtTicks32(startTicks32 + durationTicks32),
                 deviceSample);
}

void TestLog::stopped(std::int64_t atTicks32) {
    if (file_ != nullptr) std::fprintf(file_, "stop %" PRId64 "\n", host::sampleAtTicks32(atTicks32));
}

void TestLog::key(KeyText key, bool repeat, bool kept, std::int64_t clockSample, std::int64_t runNanoseconds) {
    if (file_ == nullptr) return;
    std::fprintf(file_, "key ");
    for (const char c : key.view()) std::fprintf(file_, "%02x", static_cast<unsigned char>(c));
    std::fprintf(file_, " %s%s %" PRId64 " %" PRId64 "\n", repeat ? "repeat" : "press", kept ? "" : "-lost",
                 clockSample, runNanoseconds / 1000);
}

void TestLog::awaitingKey(std::int64_t clockSample) {
    if (file_ != nullptr) std::fprintf(file_, "await %" PRId64 "\n", clockSample);
}

void TestLog::frameShown(std::int64_t frame, int sectors, std::int64_t clockSample) {
    if (file_ == nullptr) return;
    std::fprintf(file_, "frame %" PRId64 " %d %" PRId64 "\n", frame, sectors, clockSample);
}

void TestLog::event(Event event, std::int64_t sample) {
    if (file_ == nullptr) return;
    static constexpr const char* names[] = {"picture", "farewell", "suspend", "resume", "rest", "wake"};
    std::fprintf(file_, "%s %" PRId64 "\n", names[static_cast<int>(event)], sample);
}

}  // namespace quorevan::desktop
