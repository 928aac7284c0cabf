#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "hosts/common/session/Recorder.hpp"
#include "hosts/script/Script.hpp"
#include "hosts/script/ScriptFeed.hpp"
#include "hosts/script/ScriptSource.hpp"
#include "platform/Host.hpp"

namespace quorevan {
struct Machine;
struct Program;
}  // namespace quorevan

namespace quorevan::host {

// Thrown from inside the game to wind a watched script back: the host starts a fresh program
// and plays it headless to `frame`'s end (0: from the very start, live).
struct WindBack {
    std::uint64_t frame = 0;
};

// A session in a window: the player's game, or a script watched as a demo until the player
// takes over, optionally recorded. It stands between the game and the live host (the window,
// the speaker, the player's keyboard): a watched script types by the runner's release rules,
// fast play and holds bend the sound clock the game sees, and a wind-back replays the script
// headless up to the frame it wants, with no picture or sound.
class SessionHost final : public Host, private KeyReadObserver {
public:
    // A game the player played has ended (not one a watched script played to its end by
    // itself): `game` counts the games since the program started, as the runner counts them
    // in the session's recording.
    using GameEnd = std::function<void(const GameState&, const Machine&, std::uint64_t game)>;

    SessionHost(Host& live, int framesPerSecond);

    // The script to watch from the next begin(), read from its start at every wind-back.
    void watch(std::unique_ptr<script::ScriptSource> script);
    void watch(script::Script script);
    // The script to watch plays headless up to the launch of its game `game` (from 1), which
    // is the first the viewer shows: a kept game watched from the hall of fame.
    void watchFromGame(std::uint64_t game) { fromGame_ = game; }
    void record(Recorder* recorder) { recorder_ = recorder; }
    // The window's line while watching ("" when not): frame, sector and the viewer's state.
    void onStatus(std::function<void(const std::string&)> status) { status_ = std::move(status); }
    void onGameEnd(GameEnd ended) { gameEnd_ = std::move(ended); }
    // The watched script played to its end by itself (the player has the keys from here).
    void onScriptSpent(std::function<void()> spent) { spent_ = std::move(spent); }

    // A fresh program starts; with `headlessUntilFrame`, it plays that far without picture,
    // sound or pacing before the window shows it.
    void begin(Program& program, std::uint64_t headlessUntilFrame = 0);

    bool watching() const { return watching_; }
    bool headless() const { return headless_; }
    std::uint64_t frames() const { return frames_; }

    // The viewer's commands while watching (ignored otherwise).
    void setFast(bool fast);
    void toggleHold();
    void windBack();
    void takeOver();

    static constexpr int fastFactor = 8;
    static constexpr int windBackSeconds = 10;

    std::int64_t nowTicks32() override;
    void waitUntilTicks32(std::int64_t ticks32) override;
    void toneQueued(int frequencyHz, std::int64_t startTicks32, int durationTicks32) override;
    void speakerStopped(std::int64_t atTicks32) override;
    void awaitKey() override;
    void gameBegins(const GameState&) override;
    void frameBegins(const GameState&) override;
    void beforeKeyStep(const GameState&) override;
    void frameEnds(const GameState&) override;
    void gameEnds(const GameState&) override;
    void moment(Moment moment) override;

private:
    void keyRead(const KeyText& key) override;
    // The game's clock follows the live one from an anchor, 1 or fastFactor times as fast.
    void anchorClock();
    std::int64_t liveTicksFor(std::int64_t gameTicks32) const;
    bool sounding() const { return !headless_ && !fast_; }
    void goLive();
    void afterLive();
    void holdWhileHeld();
    void checkSpent();
    void showStatus(const GameState* g);

    Host& live_;
    int framesPerSecond_;
    // The program's own type-ahead limit, which a watched script sets aside until the player takes over.
    std::size_t playerTypeAhead_ = 0;
    Program* program_ = nullptr;
    std::unique_ptr<script::ScriptSource> script_;
    script::ScriptFeed feed_;
    Recorder* recorder_ = nullptr;
    std::function<void(const std::string&)> status_;
    GameEnd gameEnd_;
    std::function<void()> spent_;
    std::uint64_t games_ = 0;
    // Keys the script typed that were still waiting when the player took over.
    std::size_t scriptKeysLeft_ = 0;
    // The player's own keys have reached the game since the program started.
    bool playerRead_ = false;

    bool watching_ = false;
    bool headless_ = false;
    std::uint64_t headlessUntil_ = 0;
    // A game the script's next start plays headless up to, and shows from.
    std::uint64_t fromGame_ = 0;
    std::uint64_t frames_ = 0;
    std::int64_t virtualNow_ = 0;
    std::int64_t gameAnchor_ = 0;
    std::int64_t liveAnchor_ = 0;
    bool fast_ = false;
    bool held_ = false;
    std::optional<std::uint64_t> windBackTo_;
    std::string shownStatus_;
    int sector_ = 0;
};

// Plays the session until the player leaves, each program in `program` (a fresh one with the
// PC's type-ahead at every wind-back, played headless to the frame it wants). `started` hears
// of each before it runs, with that frame: the live host looks at the new program's machine.
// The live host ending the run (RunEnded: the window closed) is an end like the program's own.
void playSession(SessionHost& session, std::unique_ptr<Program>& program,
                 const std::function<void(Program&, std::uint64_t headlessUntilFrame)>& started);

}  // namespace quorevan::host
