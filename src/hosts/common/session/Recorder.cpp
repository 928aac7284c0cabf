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
}

void Recorder::restart() {
    sink_.restart();
    begin();
}

void Recorder::frameBegins() {
    ++frames_;
    awaitingKey_ = false;
}

void Recorder::keyStepBegins() {
    inPlay_ = true;
    keyStepSinceRead_ = true;
}

void Recorder::gameEnds() {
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
    sink_.write(text);
}

void Recorder::finish() {
    if (finished_) return;
    finished_ = true;
    std::string text = lineOpen_ ? "\n" : "";
    // Without it the runner would play on past where the window stopped.
    if (inPlay_ && !awaitingKey_ && framesEnded_ > 0) text += "end " + std::to_string(framesEnded_) + "\n";
    if (!text.empty()) sink_.write(text);
}

}  // namespace quorevan::host
