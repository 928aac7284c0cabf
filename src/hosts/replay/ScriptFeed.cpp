#include "hosts/replay/ScriptFeed.hpp"

#include "platform/Keyboard.hpp"

namespace quorevan::replay {

std::size_t ScriptFeed::totalKeys() const {
    std::size_t total = 0;
    for (const ScriptLine& line : script_.lines) total += line.keys.size();
    return total;
}

void ScriptFeed::attach(Keyboard& keyboard) {
    keyboard_ = &keyboard;
    releaseReady();
}

void ScriptFeed::release(const ScriptLine& line) {
    for (const KeyText& key : line.keys) keyboard_->type(key);
}

// Lines go strictly in order: plain lines at once, frame lines once their key step came.
void ScriptFeed::releaseReady() {
    while (next_ < script_.lines.size()) {
        const ScriptLine& line = script_.lines[next_];
        if (line.atFrame != 0 && line.atFrame > keyStepFrame_) return;
        release(line);
        ++next_;
    }
}

void ScriptFeed::keyStep(std::uint64_t frame) {
    keyStepFrame_ = frame;
    releaseReady();
}

bool ScriptFeed::keyAwaited() {
    if (next_ >= script_.lines.size()) return false;
    release(script_.lines[next_]);
    ++next_;
    releaseReady();
    return true;
}

}  // namespace quorevan::replay
