#include "hosts/script/ScriptFeed.hpp"

#include "platform/Keyboard.hpp"

namespace quorevan::script {

namespace {

constexpr std::size_t usualLineKeys = 64;

}  // namespace

void ScriptFeed::attach(Keyboard& keyboard) {
    keyboard_ = &keyboard;
    pending_.keys.reserve(usualLineKeys);
    releaseReady();
}

// Reads one line ahead: whether a line waits is known only once it has been read.
bool ScriptFeed::linePending() {
    if (havePending_ || sourceDone_) return havePending_;
    if (source_ == nullptr) {
        havePending_ = nextLine_ < script_.lines.size();
        if (havePending_) {
            const ScriptLine& line = script_.lines[nextLine_++];
            pending_.lineNumber = line.lineNumber;
            pending_.atFrame = line.atFrame;
            pending_.keys.assign(line.keys.begin(), line.keys.end());
        }
    } else {
        havePending_ = source_->next(pending_);
        endFrame_ = source_->endFrame();
        if (const ScriptError* error = havePending_ ? nullptr : source_->failure()) throw ScriptFailed{*error};
    }
    sourceDone_ = !havePending_;
    return havePending_;
}

void ScriptFeed::releasePending() {
    // Endless lines of keys typed ahead (standard input never closed) would grow the keyboard
    // without bound: refused in one line instead.
    if (boundedAhead_ && keyboard_->waiting() + pending_.keys.size() > mostKeysAhead) {
        throw ScriptFailed{ScriptError{pending_.lineNumber, "more than " + std::to_string(mostKeysAhead) +
                                                                " keys typed ahead of the game's reads"}};
    }
    for (const KeyText& key : pending_.keys) keyboard_->type(key);
    havePending_ = false;
}

// Lines go strictly in order: plain lines at once, frame lines once their key step came.
void ScriptFeed::releaseReady() {
    while (linePending()) {
        if (pending_.atFrame != 0 && pending_.atFrame > keyStepFrame_) {
            dueFrame_ = pending_.atFrame;
            return;
        }
        releasePending();
    }
    dueFrame_ = never;
}

bool ScriptFeed::keyAwaited() {
    if (!linePending()) return false;
    releasePending();
    releaseReady();
    return true;
}

void ScriptFeed::abandon() {
    havePending_ = false;
    sourceDone_ = true;
    dueFrame_ = never;
}

}  // namespace quorevan::script
