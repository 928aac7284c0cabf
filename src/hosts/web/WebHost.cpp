#include "hosts/web/WebHost.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "flight/Machine.hpp"
#include "hosts/common/picture/Palette.hpp"
#include "hosts/web/Page.hpp"

namespace quorevan::web {

namespace {

// The keyboard's held keys in the key repeat; each gamepad is a source of its own after it.
constexpr int keyboardSource = 0;

int millisecondsUntil(std::int64_t nanoseconds, int longest = WebHost::longestSleepMs) {
    const std::int64_t ms = (nanoseconds + 999'999) / 1'000'000;
    return static_cast<int>(std::clamp<std::int64_t>(ms, 1, longest));
}

}  // namespace

WebHost::WebHost(SoundChoice sound, int framesPerSecond, host::PadMap padMap)
    : sound_(sound),
      pacer_(framesPerSecond),
      pictureNanoseconds_(1'000'000'000 / std::max(framesPerSecond, 1)),
      start_(nowNanoseconds()),
      padMap_(padMap),
      rgba_(static_cast<std::size_t>(screenWidth * screenHeight * 4), 255) {
    clock_.rendered(0, start_);
    setSound(sound.volumePercent, sound.speaker);
}

void WebHost::setSound(int volumePercent, host::Speaker speaker) {
    sound_.volumePercent = volumePercent;
    sound_.speaker = speaker;
    signal_.setVolume(volumePercent);
    signal_.setSpeaker(speaker);
}

// The page's clock without the time the tab spent hidden: to the game it never passed.
std::int64_t WebHost::nowNanoseconds() const {
    const double ms = (hidden_ ? hiddenSinceMs_ : pageNowMs()) - hiddenTotalMs_;
    return static_cast<std::int64_t>(std::llround(ms * 1e6));
}

void WebHost::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    if (hidden) {
        hiddenSinceMs_ = pageNowMs();
    } else {
        hiddenTotalMs_ += pageNowMs() - hiddenSinceMs_;
    }
    hidden_ = hidden;
}

std::int64_t WebHost::clockSamples() {
    const std::int64_t now = nowNanoseconds();
    const std::int64_t samples = sound_.device ? clock_.samplesAt(now) : host::samplesIn(now - start_);
    lastClock_ = std::max(lastClock_, samples);
    return lastClock_;
}

// Reading the clock renders nothing: what the game queues next may start at a time already
// read, and must still lie ahead of the rendering.
std::int64_t WebHost::nowTicks32() { return host::ticks32AtSample(clockSamples()); }

// Keeps the device's queue `bufferSamples` ahead of what it has played, a request at a time,
// but never past `limit`.
void WebHost::feedSound(std::int64_t limit) {
    if (!sound_.device || hidden_ || resting_) return;
    if (signal_.resting() && signal_.quietSamples() >= restAfterSamples) {
        // A running device still wants its silence a hundred times a second: suspended, it
        // costs nothing. The clock runs on by real time until the next tone wakes it.
        clock_.rest(nowNanoseconds());
        pageAudioRest(true);
        resting_ = true;
        return;
    }
    const double taken = pageAudioTaken();
    if (taken < 0.0) return;
    const std::int64_t wanted = std::min(static_cast<std::int64_t>(taken) + bufferSamples, limit);
    bool rendered = false;
    while (signal_.position() < wanted) {
        const auto count =
            static_cast<std::size_t>(std::min<std::int64_t>(requestSamples, wanted - signal_.position()));
        const std::span<std::int16_t> samples(chunk_.data(), count);
        signal_.render(samples);
        pageAudioPush(samples.data(), static_cast<int>(count));
        if (test_.enabled && test_.samples.size() < longestTestRecording) {
            test_.samples.insert(test_.samples.end(), samples.begin(), samples.end());
        }
        rendered = true;
    }
    if (rendered) clock_.rendered(signal_.position(), nowNanoseconds());
}

void WebHost::toneQueued(int frequencyHz, std::int64_t startTicks32, int durationTicks32) {
    if (test_.enabled) test_.tones.push_back({frequencyHz, startTicks32, durationTicks32});
    if (!sound_.device) return;
    if (resting_) {
        // The device takes up again where real time has brought the clock.
        const std::int64_t from = clock_.wake(nowNanoseconds());
        signal_.skipTo(from);
        pageAudioRest(false);
        pageAudioRestart(static_cast<double>(from));
        resting_ = false;
        // The test's samples stay on the signal's timeline: the rest was silence.
        if (test_.enabled) {
            test_.samples.resize(std::min(static_cast<std::size_t>(from), longestTestRecording));
        }
    }
    const std::int64_t lateBefore = signal_.lateSamples();
    signal_.tone(frequencyHz, startTicks32, durationTicks32);
    if (signal_.lateSamples() > lateBefore) clock_.lengthenLead(requestSamples, longestLeadSamples);
}

void WebHost::speakerStopped(std::int64_t atTicks32) {
    if (test_.enabled) test_.tones.push_back({0, atTicks32, -1});
    if (sound_.device) signal_.stop(atTicks32);
}

void WebHost::waitUntilTicks32(std::int64_t ticks32) {
    present();
    // What the game queues when its wait ends starts at the time waited for (a tone after the
    // one it waited on): the sound must not have been rendered past it, however late a timer
    // woke the page.
    const std::int64_t target = host::firstSampleReaching(ticks32);
    waitLimit_ = host::sampleAtTicks32(ticks32);
    for (;;) {
        feedSound(waitLimit_);
        const std::int64_t remaining = target - clockSamples();
        if (remaining <= 0) break;
        sleepFor(millisecondsUntil(host::nanosecondsFor(remaining)));
    }
    waitLimit_ = noLimit;
}

void WebHost::awaitKey() {
    present();
    while (machine_ != nullptr && machine_->keyboard.waiting() == 0) {
        // Only a sounding speaker and a held key need the page meanwhile; a typed key ends the
        // sleep at once.
        int sleepMs = sound_.device && !resting_ ? longestSleepMs : longestKeySleepMs;
        if (const auto repeat = typematic_.nextRepeatAt()) {
            sleepMs = millisecondsUntil(*repeat - nowNanoseconds(), sleepMs);
        }
        sleepFor(sleepMs);
    }
}

void WebHost::gameBegins(const GameState&) {
    padScreens_.gameBegins();
    followPad();
    pacer_.restart();
}

void WebHost::frameBegins(const GameState&) { ++frames_; }

void WebHost::frameEnds(const GameState&) {
    present();
    if (test_.holdAfterFrame != 0 && frames_ == test_.holdAfterFrame) {
        test_.holding = true;
        while (test_.holding) sleepFor(longestSleepMs);
        pacer_.restart();
    }
    sleepUntil(pacer_.deadlineAfterFrame(nowNanoseconds()));
}

void WebHost::gameEnds(const GameState&) {
    padScreens_.gameEnds();
    present();
}

void WebHost::moment(Moment moment) {
    if (moment == Moment::pictureDrawn) padScreens_.startUp();
    present();
    // Each picture of the image build stands for a frame's time; the farewell long enough to read.
    const std::int64_t hold = moment == Moment::farewellShown ? farewellNanoseconds : pictureNanoseconds_;
    sleepUntil(nowNanoseconds() + hold);
}

void WebHost::sleepUntil(std::int64_t deadlineNanoseconds) {
    for (;;) {
        const std::int64_t remaining = deadlineNanoseconds - nowNanoseconds();
        if (remaining <= 0) return;
        sleepFor(millisecondsUntil(remaining));
    }
}

void WebHost::sleepFor(int ms) {
    feedSound(waitLimit_);
    pageSleep(ms);
    // A hidden tab stops the run here, wherever the game waits; the page wakes it on its return.
    while (hidden_) pageSleep(longestHiddenSleepMs);
    typeRepeats();
    followPad();
}

void WebHost::type(KeyText key) {
    if (machine_ == nullptr) return;
    machine_->keyboard.type(key);
    ++test_.keysTyped;
}

void WebHost::keyDown(std::int64_t code, std::optional<KeyText> key) {
    if (key) type(*key);
    // A key that types nothing still ends the repeat of the key before it, as on the PC.
    typematic_.press({keyboardSource, code}, key, nowNanoseconds());
}

void WebHost::keyUp(std::int64_t code) { typematic_.release({keyboardSource, code}); }

void WebHost::typeRepeats() {
    const host::Repeats due = typematic_.takeRepeats(nowNanoseconds());
    for (int i = 0; i < due.count; ++i) type(due.text);
}

host::PadScreen WebHost::screenAtHand() const {
    return machine_ != nullptr ? padScreens_.screenNow(machine_->screen) : host::PadScreen::question;
}

void WebHost::padButton(int pad, host::PadButton button, bool down) {
    padKeys(pad, gamepads_[pad].button(button, down, screenAtHand(), padMap_));
}

void WebHost::padStick(int pad, int x, int y) { padKeys(pad, gamepads_[pad].stick(x, y, screenAtHand(), padMap_)); }

void WebHost::padGone(int pad) {
    gamepads_.erase(pad);
    typematic_.releaseSource(keyboardSource + 1 + pad);
}

void WebHost::padKeys(int pad, const std::vector<host::PadKey>& keys) {
    for (const host::PadKey& key : keys) {
        const host::HeldKey held{keyboardSource + 1 + pad, key.code};
        if (!key.down) {
            typematic_.release(held);
            continue;
        }
        if (key.text) type(*key.text);
        typematic_.press(held, key.text, nowNanoseconds());
    }
}

// The touch pad shows the keys of the screen at hand.
void WebHost::followPad() {
    if (machine_ == nullptr) return;
    const int pad = 1 + static_cast<int>(screenAtHand());
    if (pad == shownPad_) return;
    shownPad_ = pad;
    pagePadChanged(pad);
}

const Screen* WebHost::screen() const { return machine_ != nullptr ? &machine_->screen : nullptr; }

// Draws only a picture that changed: a waiting game costs the page nothing.
void WebHost::present() {
    followPad();
    if (machine_ == nullptr) return;
    const Screen& screen = machine_->screen;
    const std::array<int, 3> look = {static_cast<int>(screen.mode()), screen.background(), screen.palette()};
    if (shown_ && look == shownLook_ && screen.pixels() == shownPixels_) return;
    // The band of rows that changed; all of them when the colours did.
    int top = 0;
    int bottom = screenHeight;
    if (shown_ && look == shownLook_) {
        const auto& now = screen.pixels();
        const auto rowDiffers = [&](int y) {
            const auto at = static_cast<std::ptrdiff_t>(y * screenWidth);
            return !std::equal(now.begin() + at, now.begin() + at + screenWidth, shownPixels_.begin() + at);
        };
        while (!rowDiffers(top)) ++top;  // some row differs: the pictures are not equal
        while (!rowDiffers(bottom - 1)) --bottom;
    }
    const auto colours = host::displayColours(screen.mode(), screen.background(), screen.palette());
    const auto first = static_cast<std::size_t>(top * screenWidth);
    const auto last = static_cast<std::size_t>(bottom * screenWidth);
    for (std::size_t i = first; i < last; ++i) {
        const host::Rgb c = colours[screen.pixels()[i] & 3];
        rgba_[4 * i] = c.r;
        rgba_[4 * i + 1] = c.g;
        rgba_[4 * i + 2] = c.b;
    }
    pagePresent(rgba_.data(), top, bottom);
    shown_ = true;
    shownLook_ = look;
    shownPixels_ = screen.pixels();
}

}  // namespace quorevan::web
