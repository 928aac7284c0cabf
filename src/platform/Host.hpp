#pragma once

#include <cstdint>

namespace quorevan {

struct GameState;

// Points in a run where a host may want to show the screen although nothing waits.
enum class Moment : std::uint8_t {
    pictureDrawn,  // a sprite picture stands at its scratch place, before capture
    farewellShown  // the farewell line is up, just before the switch to 80 columns
};

// Thrown by a host from inside any of its calls to end the run (the script ran out, the
// window closed); the host that throws it knows why. The game holds no resources that
// unwinding could leak, so whoever started the run just catches it.
struct RunEnded {};

// The one seam between the game and whatever runs it. The game never sleeps, reads a
// clock or touches a device: it asks the host, through these calls. Two halves of the
// seam are data, not calls: the host types keys into the run's `Keyboard`
// (`Machine::keyboard`), before the run or from inside any call, and reads the run's
// `Screen` (`Machine::screen`) whenever it wants to show or check the picture.
class Host {
public:
    virtual ~Host() = default;

    // The sound clock, in 1/32 clock ticks (a clock tick is 1/18.2 s).
    virtual std::int64_t nowTicks32() = 0;
    // The game cannot go on before its sound clock reaches the given time.
    virtual void waitUntilTicks32(std::int64_t ticks32) = 0;
    // A tone (or, with frequency 0, a silence) was handed to the speaker.
    virtual void toneQueued(int frequencyHz, std::int64_t startTicks32, int durationTicks32) = 0;
    // The speaker fell silent at once, dropping everything queued.
    virtual void speakerStopped(std::int64_t atTicks32) = 0;
    // A read that waits for a key found the keyboard empty.
    virtual void awaitKey() = 0;

    // Asked once, when the speaker is made. A host whose sound clock moves only when the game
    // waits, and whose waits do nothing but move it (a run with no window), may hand over
    // its clock: the speaker then reads and moves it there itself, and calls neither
    // nowTicks32 nor waitUntilTicks32. It must stay where it is for as long as the speaker.
    virtual std::int64_t* stillClock() { return nullptr; }
    // Asked once, when the speaker is made: false when nothing hears the tones, so that
    // toneQueued and speakerStopped are not called at all (the timeline is kept the same).
    virtual bool hearsTones() const { return true; }
    // Asked once, when the speaker is made, of a host with a still clock that hears no tones:
    // false when nothing reads that clock either (nothing in the game does), so the speaker
    // keeps no timeline at all, only the tunes' settings.
    virtual bool readsSoundClock() const { return true; }

    // A game is about to be set up.
    virtual void gameBegins(const GameState&) {}
    virtual void frameBegins(const GameState&) {}
    virtual void beforeKeyStep(const GameState&) {}
    virtual void frameEnds(const GameState&) {}
    // The game ended inside or at the top of a frame; the game-over screen comes next.
    virtual void gameEnds(const GameState&) {}
    virtual void moment(Moment) {}
};

}  // namespace quorevan
