#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "hosts/script/Script.hpp"

namespace quorevan {
class Keyboard;
}

namespace quorevan::script {

// Thrown when the script turns out bad (or unreadable) while the run reads it.
struct ScriptFailed {
    ScriptError error;
};

// When a script's keys arrive: lines strictly in script order, a `keys` line as soon as the
// lines above it are out, an `at F` line not before the key step of play frame F, and the
// next line at once when a wait finds the keyboard empty. The runner and a script watched in
// the window both type through it, so both release every key at the same read.
// The most keys a script may type ahead of the game's reads: far more than any recording
// holds ahead (a recording types each key at the read that takes it).
inline constexpr std::size_t mostKeysAhead = std::size_t{1} << 20;

class ScriptFeed {
public:
    ScriptFeed() = default;
    // The lines are read as the run needs them; the source must outlive the feed.
    explicit ScriptFeed(LineSource& source) : source_(&source) {}
    // A script held whole: a copy of the feed carries its own place in it.
    explicit ScriptFeed(Script script) : script_(std::move(script)), endFrame_(script_.endFrame) {}

    // From now on, a line that would take the keys typed ahead past mostKeysAhead ends the run
    // with ScriptFailed (a runner reading standard input that never ends).
    void boundTypeAhead() { boundedAhead_ = true; }
    // Starts typing into the keyboard: the lines at the top of the script go in at once.
    void attach(Keyboard& keyboard);
    // Play frame `frame` (counted over the run) is at its key step. True when a line came due
    // (and the script was read on); most frames only compare the frame with the next line's.
    bool keyStep(std::uint64_t frame) {
        keyStepFrame_ = frame;
        if (frame < dueFrame_) return false;
        releaseReady();
        return true;
    }
    // A wait found the keyboard empty: the player types the next line now, and whatever may
    // follow it at once. False when no line is left.
    bool keyAwaited();
    // Whether a line is still to come (reading one line ahead to know).
    bool pending() { return linePending(); }
    // The rest of the script is dropped: the player's keyboard takes over.
    void abandon();
    // From an `end F` line read so far: the run ends once play frame F has ended (0: as play
    // frame 1 would begin).
    std::optional<std::uint64_t> endFrame() const { return endFrame_; }

private:
    bool linePending();
    void releasePending();
    void releaseReady();

    LineSource* source_ = nullptr;
    Script script_;
    std::size_t nextLine_ = 0;
    Keyboard* keyboard_ = nullptr;
    ScriptLine pending_;
    bool havePending_ = false;
    bool sourceDone_ = false;
    bool boundedAhead_ = false;
    std::uint64_t keyStepFrame_ = 0;
    std::optional<std::uint64_t> endFrame_;
    // The key step at which the line read ahead is due; 0 until the first is read, never
    // once none is left.
    std::uint64_t dueFrame_ = 0;
    static constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();
};

}  // namespace quorevan::script
