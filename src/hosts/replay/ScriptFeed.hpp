#pragma once

#include <cstddef>
#include <cstdint>

#include "hosts/replay/Script.hpp"

namespace quorevan {
class Keyboard;
}

namespace quorevan::replay {

// When a script's keys arrive: lines strictly in script order, a `keys` line as soon as the
// lines above it are out, an `at F` line not before the key step of play frame F, and the
// next line at once when a wait finds the keyboard empty. The runner and a watched script in
// the window both type through it, so both release every key at the same read.
class ScriptFeed {
public:
    ScriptFeed() = default;
    explicit ScriptFeed(Script script) : script_(std::move(script)) {}

    // Starts typing into the keyboard: the lines at the top of the script go in at once.
    void attach(Keyboard& keyboard);
    // Play frame `frame` (counted over the run) is at its key step.
    void keyStep(std::uint64_t frame);
    // A wait found the keyboard empty: the player types the next line now, and whatever may
    // follow it at once. False when no line is left.
    bool keyAwaited();
    // The rest of the script is dropped: the player's keyboard takes over.
    void abandon() { next_ = script_.lines.size(); }

    bool pending() const { return next_ < script_.lines.size(); }
    std::size_t totalKeys() const;

private:
    void release(const ScriptLine& line);
    void releaseReady();

    Script script_;
    Keyboard* keyboard_ = nullptr;
    std::size_t next_ = 0;
    std::uint64_t keyStepFrame_ = 0;
};

}  // namespace quorevan::replay
