// The test page's view of a run, and its entry points (only a page opened with `?test` calls
// them).
#include "hosts/web/TestTap.hpp"

#include <emscripten.h>

#include <algorithm>

namespace quorevan::web {

TestTap& testTap() {
    static TestTap tap;
    return tap;
}

void TestTap::begin(const host::LiveHost* live) {
    live_ = live;
    tones_.clear();
    samples_.clear();
    keysTyped_ = 0;
    resting_ = false;
    awaiting_ = false;
    holding_ = false;
}

std::int64_t TestTap::clockTicks32() const {
    return live_ != nullptr ? host::ticks32AtSample(live_->lastClockSamples()) : 0;
}

void TestTap::tone(int frequencyHz, std::int64_t startTicks32, int durationTicks32, std::int64_t) {
    tones_ +=
        std::to_string(startTicks32) + " " + std::to_string(frequencyHz) + " " + std::to_string(durationTicks32) + "\n";
}

void TestTap::stopped(std::int64_t atTicks32) { tones_ += "stop " + std::to_string(atTicks32) + "\n"; }

void TestTap::key(KeyText, bool, bool, std::int64_t, std::int64_t) {
    ++keysTyped_;
    awaiting_ = false;
}

void TestTap::frameShown(std::int64_t frame, int, std::int64_t) {
    if (holdAfterFrame_ != 0 && frame == holdAfterFrame_) holding_ = true;
}

void TestTap::event(Event event, std::int64_t sample) {
    if (event == Event::rest) resting_ = true;
    if (event == Event::wake) {
        resting_ = false;
        // The samples stay on the signal's timeline: the rest was silence.
        samples_.resize(std::min(static_cast<std::size_t>(sample), longestRecording));
    }
}

void TestTap::samples(std::span<const std::int16_t> samples) {
    const std::size_t room = longestRecording - std::min(samples_.size(), longestRecording);
    samples_.insert(samples_.end(), samples.begin(), samples.begin() + std::min(samples.size(), room));
}

}  // namespace quorevan::web

using quorevan::web::testTap;

extern "C" {

EMSCRIPTEN_KEEPALIVE double quorevan_test_frames() { return static_cast<double>(testTap().frames()); }

EMSCRIPTEN_KEEPALIVE double quorevan_test_clock() { return static_cast<double>(testTap().clockTicks32()); }

EMSCRIPTEN_KEEPALIVE int quorevan_test_awaiting() { return testTap().awaiting() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE double quorevan_test_run_seconds() { return testTap().runSeconds(); }

EMSCRIPTEN_KEEPALIVE const std::uint8_t* quorevan_test_screen() {
    const quorevan::Screen* screen = testTap().screen();
    return screen != nullptr ? screen->pixels().data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE void quorevan_test_hold_after(double frame) {
    testTap().holdAfter(static_cast<std::int64_t>(frame));
}

EMSCRIPTEN_KEEPALIVE int quorevan_test_holding() { return testTap().holding() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void quorevan_test_release() { testTap().release(); }

EMSCRIPTEN_KEEPALIVE double quorevan_test_keys_typed() { return static_cast<double>(testTap().keysTyped()); }

EMSCRIPTEN_KEEPALIVE const std::int16_t* quorevan_test_samples() { return testTap().samples().data(); }

EMSCRIPTEN_KEEPALIVE int quorevan_test_sample_count() { return static_cast<int>(testTap().samples().size()); }

EMSCRIPTEN_KEEPALIVE const char* quorevan_test_tones() { return testTap().tones().c_str(); }

EMSCRIPTEN_KEEPALIVE int quorevan_test_resting() { return testTap().resting() ? 1 : 0; }

}  // extern "C"
