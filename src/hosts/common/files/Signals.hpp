#pragma once

#include <signal.h>

#include <string>
#include <vector>

namespace quorevan::files {

// The signals that ask a program to end, as opposed to those of a fault it made: the terminal
// closed, a user's or a timer's signal, the real-time ones; SIGINT, SIGQUIT and SIGTERM too.
// Whatever asks the game to end this way should end it as closing its window does.
std::vector<int> signalsAskingToEnd();

// A file size limit (ulimit -f) makes a write fail with EFBIG, reported like any other failed
// write, instead of ending the program. Once, at the start.
void failWritesPastTheSizeLimit();

// A temporary with a name (where the file system has no unnamed ones) is removed whatever
// catchable signal ends the program, for as long as this lives: the handlers go on every such
// signal still at its default the first time one is remembered (what the program or its parent
// chose for a signal stays).
class NamedTemporary {
public:
    NamedTemporary() = default;
    explicit NamedTemporary(const std::string& path);
    NamedTemporary(const NamedTemporary&) = delete;
    NamedTemporary& operator=(const NamedTemporary&) = delete;
    NamedTemporary(NamedTemporary&& other) noexcept : slot_(other.slot_) { other.slot_ = nullptr; }
    NamedTemporary& operator=(NamedTemporary&& other) noexcept;
    // Forgets it without removing it: it has been renamed into place.
    ~NamedTemporary() { forget(); }
    void forget();

private:
    void* slot_ = nullptr;
};

// Every signal that can be held is held while this lives, then comes as it would have: what is
// put in place meanwhile is all put in place.
class HeldSignals {
public:
    HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;
    ~HeldSignals();

private:
    sigset_t before_{};
};

}  // namespace quorevan::files
