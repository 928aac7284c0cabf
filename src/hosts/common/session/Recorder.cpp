#include "hosts/common/session/Recorder.hpp"

#include "hosts/script/KeyNames.hpp"

namespace quorevan::host {

std::string recordingHeading(std::string_view program, std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return "# recorded by " + std::string(program) + " " + QUOREVAN_VERSION + " on " + stamp +
           "\n# replay: quorevan-replay FILE; watch: quorevan --play FILE\n";
}

Recorder::Recorder(RecordingSink& sink, std::string heading) : sink_(sink), heading_(std::move(heading)) { begin(); }

void Recorder::begin() {
    sink_.write(heading_);
    frames_ = 0;
    framesEnded_ = 0;
    inPlay_ = false;
    keyStepSinceRead_ = false;
    lineOpen_ = false;
    lineFrame_ = 0;
    finished_ = false;
    awaitingKey_ = false;
    unsettled_.clear();
    settledLineOpen_ = false;
}

void Recorder::restart() {
    sink_.restart();
    begin();
}

void Recorder::frameBegins() {
    settle();
    ++frames_;
    awaitingKey_ = false;
}

void Recorder::frameEnds() {
    settle();
    framesEnded_ = frames_;
}

void Recorder::awaitingKey() {
    settle();
    awaitingKey_ = true;
}

void Recorder::settle() {
    if (!unsettled_.empty()) sink_.write(unsettled_);
    unsettled_.clear();
    settledLineOpen_ = lineOpen_;
}

void Recorder::keyStepBegins() {
    inPlay_ = true;
    keyStepSinceRead_ = true;
}

void Recorder::gameEnds() {
    settle();
    inPlay_ = false;
    framesEnded_ = frames_;
}

void Recorder::keyRead(const KeyText& key) {
    if (finished_) return;
    std::uint64_t frame = lineOpen_ ? lineFrame_ : 0;
    if (inPlay_) {
        frame = frames_;
    } else if (keyStepSinceRead_) {
        frame = frames_ + 1;
    }
    keyStepSinceRead_ = false;
    awaitingKey_ = false;

    std::string text;
    if (lineOpen_ && frame == lineFrame_) {
        text = ' ';
    } else {
        if (lineOpen_) text = '\n';
        text += frame == 0 ? std::string("keys ") : "at " + std::to_string(frame) + ' ';
        lineOpen_ = true;
        lineFrame_ = frame;
    }
    text += script::nameOfKey(key);
    if (inPlay_) {
        unsettled_ += text;
    } else {
        settle();
        sink_.write(text);
        settledLineOpen_ = lineOpen_;
    }
}

std::string Recorder::closing() const {
    if (finished_) return "";
    // Play stopped inside a frame the window never finished: its keys had no picture.
    const bool midFrame = inPlay_ && !awaitingKey_;
    std::string text = midFrame ? std::string() : unsettled_;
    if (midFrame ? settledLineOpen_ : lineOpen_) text += '\n';
    // Without it the runner would play on past where the window stopped: stopped in play, or
    // anywhere but a wait before play (`end 0` in the launch sweep, before any frame of play).
    const bool beforePlay = !inPlay_ && !awaitingKey_ && framesEnded_ == 0;
    if (midFrame || beforePlay) text += "end " + std::to_string(framesEnded_) + "\n";
    return text;
}

void Recorder::finish() {
    if (finished_) return;
    const std::string text = closing();
    finished_ = true;
    unsettled_.clear();
    if (!text.empty()) sink_.write(text);
}

}  // namespace quorevan::host
