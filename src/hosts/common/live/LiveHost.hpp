#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "hosts/common/keys/Gamepad.hpp"
#include "hosts/common/keys/Typematic.hpp"
#include "hosts/common/live/FramePacer.hpp"
#include "hosts/common/live/LiveObserver.hpp"
#include "hosts/common/live/PortLayer.hpp"
#include "hosts/common/picture/Shown.hpp"
#include "hosts/common/sound/SoundClock.hpp"
#include "platform/Host.hpp"

namespace quorevan {
struct Machine;
}

namespace quorevan::host {

// What a live front end supplies of its own: a clock, a sleep, the picture shown, its events.
// The events come back to the live host through its calls (keyDown, setHidden, quit, ...),
// from inside sleep() or poll().
class LivePlatform {
public:
    virtual ~LivePlatform() = default;

    // A steady clock, in nanoseconds.
    virtual std::int64_t steadyNanoseconds() = 0;
    // Sleeps for up to `ms` (less when an event comes), then hands over what came.
    virtual void sleep(int ms) = 0;
    // Hands over what came, without waiting.
    virtual void poll() {}
    // Shows the picture; a platform shows only what changed.
    virtual void present(const ShownPicture& picture) = 0;
    // The run stands still for being hidden or without the keyboard, or goes on again (a menu
    // or a pause is not told here).
    virtual void suspended(bool /*suspended*/) {}
    // The screen at hand changed (a touch pad shows its keys).
    virtual void padScreenChanged(PadScreen) {}
    // The longest one sleep lasts: how soon something that wakes no event (an interrupt) is seen.
    virtual int longestSleepMs() const = 0;
};

// The audio device that plays the speaker and keeps the sound clock. Times are the live host's
// run time: its steady clock less the time the run stood still.
class LiveSound {
public:
    struct Queued {
        std::int64_t device = 0;             // how far the device had played as the tone came
        std::optional<std::int64_t> wokeAt;  // the tone woke the device, which plays on from here
    };

    virtual ~LiveSound() = default;

    // The sound clock, in samples.
    virtual std::int64_t clockSamples(std::int64_t nowNanoseconds) = 0;
    virtual Queued tone(int frequencyHz, std::int64_t startTicks32, int durationTicks32,
                        std::int64_t nowNanoseconds) = 0;
    virtual void stop(std::int64_t atTicks32) = 0;
    // Before each sleep: a device fed from the game's thread is fed, never past `limitSample`,
    // and one silent for a while rests. How far it had played, when it began to rest now.
    virtual std::optional<std::int64_t> tend(std::int64_t nowNanoseconds, std::int64_t limitSample) = 0;
    // How long a sleep may last before the device wants tending again; none: as long as it likes.
    virtual std::optional<int> tendWithinMs() const { return std::nullopt; }
    // The run stands still: the device stops taking samples, so the signal and the tones
    // waiting stand where they are.
    virtual void suspend() {}
    // The run goes on after `suspendedNanoseconds`, which the device's clock leaves out.
    virtual void resume(std::int64_t /*suspendedNanoseconds*/) {}
    virtual void observe(LiveObserver*) {}
};

// Runs the game in real time, the same for every live front end. The sound clock is the audio
// device's (the steady clock's when there is none); every wait sleeps until its time or a key;
// the picture is shown whenever the game waits and at every play frame, and play frames keep a
// steady pace; each picture of the image build and the farewell stand for a while. The PC's key
// repeat types held keys, the gamepads type by the screen at hand, and every key press reaches
// the port layers first. A hidden window, one without the keyboard (if the player asked), or a
// port layer stands the run still where it is: its time, the frames and the sound are left out,
// so the game goes on as if none had passed. Throws RunEnded from the game's calls once the
// player closed the window or a port asked to quit.
class LiveHost final : public Host {
public:
    static constexpr std::int64_t farewellNanoseconds = 1'500'000'000;
    // The keyboard's held keys in the key repeat; each gamepad is a source of its own after it.
    static constexpr int keyboardSource = 0;
    static constexpr int padSource(int pad) { return keyboardSource + 1 + pad; }

    // `sound` may be null: the game then plays silently with the same timing.
    LiveHost(LivePlatform& platform, LiveSound* sound, int framesPerSecond, bool pauseOnFocusLoss);

    void attach(Machine& machine) { machine_ = &machine; }
    // Null for nobody.
    void observe(LiveObserver* observer);
    // Heard in the order added, before the game.
    void addPort(PortLayer& layer) { ports_.push_back(&layer); }
    void removePort(PortLayer& layer);

    std::int64_t nowTicks32() override;
    void waitUntilTicks32(std::int64_t ticks32) override;
    void toneQueued(int frequencyHz, std::int64_t startTicks32, int durationTicks32) override;
    void speakerStopped(std::int64_t atTicks32) override;
    void awaitKey() override;
    void gameBegins(const GameState&) override;
    void beforeKeyStep(const GameState&) override;
    void frameEnds(const GameState&) override;
    void gameEnds(const GameState&) override;
    void moment(Moment moment) override;

    // The platform's events. `code` tells the keyboard's held keys apart; a press whose text
    // comes after it (a desktop's text event) gives it to textTyped.
    void keyDown(std::int64_t code, const KeyPress& press);
    void textTyped(std::span<const KeyText> texts);
    void keyUp(std::int64_t code);
    void padKeys(int source, const std::vector<PadKey>& keys);
    void padGone(int source);
    void setHidden(bool hidden);
    void setFocused(bool focused);
    // The player closed the window.
    void quit() { quit_ = true; }

    // Which screen the gamepad's buttons are read for.
    PadScreen padScreen() const;
    bool suspendedNow() const;
    // Hidden, or without the keyboard when that suspends the run.
    bool awayNow() const;
    // The steady clock less the time the run stood still: every deadline of the run is in it.
    std::int64_t runNanoseconds() const;
    // The platform's steady clock, standing still or not (a notice's few seconds).
    std::int64_t steadyNanoseconds() const { return platform_.steadyNanoseconds(); }
    std::int64_t frames() const { return frames_; }
    // The sound clock as the game last read it, in samples.
    std::int64_t lastClockSamples() const { return lastClock_; }
    const Screen* screen() const;

private:
    // No device: the steady clock keeps the game's time, from the host's start.
    class Silence final : public LiveSound {
    public:
        explicit Silence(std::int64_t start) : start_(start) {}
        std::int64_t clockSamples(std::int64_t nowNanoseconds) override { return samplesIn(nowNanoseconds - start_); }
        Queued tone(int, std::int64_t, int, std::int64_t nowNanoseconds) override {
            return {clockSamples(nowNanoseconds), std::nullopt};
        }
        void stop(std::int64_t) override {}
        std::optional<std::int64_t> tend(std::int64_t, std::int64_t) override { return std::nullopt; }

    private:
        std::int64_t start_;
    };

    std::int64_t clockSamples();
    // The clock as clockSamples() would read it, for the observer: reading it there must not
    // change what the game reads later.
    std::int64_t observedClock();
    void present();
    void followPad();
    // Hears the platform, types the repeats due and stays here while the run stands still;
    // throws RunEnded once the run is to end.
    void handleEvents();
    bool quitting() const;
    void throwIfQuitting() const;
    void waitWhileSuspended();
    void standStill();
    bool keysForGame() const;
    // Sleeps once, for at most `nanoseconds` (less when a key repeat or the sound wants the
    // host sooner), then hears the platform and shows what changed.
    void sleepFor(std::int64_t nanoseconds);
    void sleepUntil(std::int64_t deadlineNanoseconds);
    void tendSound();
    void typeKey(KeyText key, bool repeat);
    // What the port layers make of a key the player typed for the game.
    std::optional<KeyText> gameKey(KeyText typed);
    void typeRepeats();

    LivePlatform& platform_;
    Silence silence_;
    LiveSound& sound_;
    // Nobody watching is an observer that hears nothing.
    LiveObserver nobody_;
    LiveObserver* observer_ = &nobody_;
    std::vector<PortLayer*> ports_;
    Machine* machine_ = nullptr;
    PadScreenTracker padScreens_;
    std::optional<PadScreen> shownPad_;
    FramePacer pacer_;
    Typematic typematic_;
    ShownPicture picture_;
    std::int64_t suspendedNanoseconds_ = 0;
    // When the run began to stand still, while it does.
    std::optional<std::int64_t> stoodSince_;
    std::int64_t lastClock_ = 0;
    // What the sound may be rendered up to while a wait is under way: the time it waits for.
    std::int64_t waitLimit_;
    std::int64_t frames_ = 0;
    bool pauseOnFocusLoss_;
    bool hidden_ = false;
    bool unfocused_ = false;
    bool quit_ = false;
    // Keys held, as the port layers heard them go down.
    struct Held {
        std::int64_t code;
        KeyPress press;
    };
    std::vector<Held> held_;
    // The press a port took or the run left out: the text that follows it is dropped.
    bool textDropped_ = false;
    // The key whose text the next text event gives, if the press typed none itself.
    std::optional<std::int64_t> awaitingText_;
};

}  // namespace quorevan::host
