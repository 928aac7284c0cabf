#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/Keyboard.hpp"

namespace quorevan::host {

// Where a recording goes as it is made: a file the desktop writes through, a string the page
// keeps.
class RecordingSink {
public:
    // More of the recording; what came before stays as written.
    virtual void write(std::string_view text) = 0;
    // The recording starts over (a watched script was wound back and plays again).
    virtual void restart() = 0;

protected:
    ~RecordingSink() = default;
};

class StringSink final : public RecordingSink {
public:
    void write(std::string_view more) override { text += more; }
    void restart() override { text.clear(); }
    std::string text;
};

// One recording into two sinks: the player's file and the copy the hall of fame keeps.
class TeeSink final : public RecordingSink {
public:
    TeeSink(RecordingSink& first, RecordingSink& second) : first_(first), second_(second) {}
    void write(std::string_view more) override {
        first_.write(more);
        second_.write(more);
    }
    void restart() override {
        first_.restart();
        second_.restart();
    }

private:
    RecordingSink& first_;
    RecordingSink& second_;
};

// The comment lines a recording starts with: which program and version made it, and when (UTC).
std::string recordingHeading(std::string_view program, std::time_t when);

// Writes the keys of a session as a script that the runner replays read for read. A key is
// written when the game reads it, never when it is typed, so keys lost to the full type-ahead
// buffer and keys never read leave no trace, and a key typed during a tone counts at the read
// that took it:
// - read at the key step of play frame F (a pause inside it included): `at F`;
// - read by a wait with no key step since the key read before it: on that key's line, since
//   no read could have found the queue empty in between;
// - read by a wait after a key step found nothing: `at F` with F the frame not begun yet, so
//   the runner keeps it back from every key step before and hands it to the wait that asks.
// A key read by a wait goes to the sink at once, a key read in play when its frame ends (or
// the game waits inside it), so a session that ends however it ends keeps every key of every
// picture the window showed. A session that ends in play inside a frame the window never
// finished leaves that frame's keys out and ends with `end F`, F the last frame it finished:
// the runner, which plays until frame F has ended once the lines above are out, stops at the
// same picture. One that ends before the first frame of play, outside a wait (in the launch
// sweep), ends with `end 0`: the runner stops as play frame 1 would begin.
class Recorder final : public KeyReadObserver {
public:
    // `heading` is written first: whole comment lines, each ending in a newline.
    Recorder(RecordingSink& sink, std::string heading);

    void frameBegins();
    void keyStepBegins();
    void gameEnds();
    void frameEnds();
    // A wait found the keyboard empty and waits for the player: a session that ends here ends
    // where the runner's replay of it ends too.
    void awaitingKey();
    void keyRead(const KeyText& key) override;
    // The session ended: the open line is closed, and a session that ended in play gets an
    // `end F` line for the last frame the window showed.
    void finish();
    // What finish() would write now, written nowhere: the session so far plus this is a whole
    // recording that the runner plays to this very moment.
    std::string closing() const;
    // Everything so far is dropped: the sink starts over with the heading.
    void restart();

    std::uint64_t frames() const { return frames_; }

private:
    void begin();
    // The keys of play so far go to the sink.
    void settle();

    RecordingSink& sink_;
    std::string heading_;
    std::uint64_t frames_ = 0;
    std::uint64_t framesEnded_ = 0;
    bool inPlay_ = false;
    bool keyStepSinceRead_ = false;
    bool lineOpen_ = false;
    std::uint64_t lineFrame_ = 0;  // 0 for a `keys` line
    bool finished_ = false;
    bool awaitingKey_ = false;
    std::string unsettled_;         // the keys of the frame in play, not yet in the sink
    bool settledLineOpen_ = false;  // whether the sink's text ends inside a line
};

}  // namespace quorevan::host
