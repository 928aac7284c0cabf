#include "hosts/common/session/Session.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "flow/Program.hpp"
#include "hosts/common/session/KeepGames.hpp"
#include "hosts/replay/Outputs.hpp"
#include "hosts/replay/ReplayHost.hpp"

namespace quorevan::host {
namespace {

std::uint64_t hashOf(const Screen::Pixels& pixels) {
    std::uint64_t h = 1469598103934665603ull;
    for (const std::uint8_t p : pixels) h = (h ^ p) * 1099511628211ull;
    return h;
}

// A player at a real keyboard of 15 keys, typing random keys at random moments: during
// tones, at key steps, between frames and whenever a wait finds nothing. The clock moves
// only when the game waits, as the runner's does, so the tone log is comparable.
class Typist final : public Host {
public:
    Typist(unsigned seed, std::uint64_t lastFrame) : random_(seed), lastFrame_(lastFrame) {}

    SessionHost* session = nullptr;
    Program* program = nullptr;
    std::map<std::uint64_t, std::uint64_t> pictures;  // frame -> screen hash at its end
    std::ostringstream tones;
    std::uint64_t frames = 0;
    bool endedInPlay = false;
    std::uint64_t windBackAt = 0;  // while watching: wind back once at this frame's end
    std::uint64_t handedOver = 0;  // the first frame that ended with the keyboard the player's
    std::size_t tonesAtWindBack = 0;
    std::uint64_t fastFrom = 0;  // while watching: fast play from this frame's end
    std::int64_t fastLiveStart = 0;
    int tonesWhileFast = 0;
    // From this frame on, the session ends inside the first frame whose key step read a key
    // that makes a sound, as a window closed then would (0: never).
    std::uint64_t endInsideFrom = 0;
    bool endedInside = false;
    bool quiet = false;  // types nothing at all

    std::int64_t nowTicks32() override { return now_; }
    void waitUntilTicks32(std::int64_t t) override {
        endIfAsked();
        maybeType(0.02);
        now_ = std::max(now_, t);
    }
    void toneQueued(int hz, std::int64_t, int duration) override {
        endIfAsked();
        tones << hz << ' ' << duration << '\n';
        if (fastLiveStart != 0 && session != nullptr && session->watching()) ++tonesWhileFast;
    }
    void speakerStopped(std::int64_t) override { tones << "stop\n"; }
    void awaitKey() override {
        if (frames >= lastFrame_ || chance(0.01)) throw RunEnded{};
        do {
            type();
        } while (chance(0.3));
    }
    void gameBegins(const GameState&) override {}
    void frameBegins(const GameState&) override { ++frames; }
    void beforeKeyStep(const GameState&) override {
        if (endingInside()) {
            // The laser's shot sounds in the frame that reads it.
            if (program->machine.keyboard.waiting() == 0) {
                program->machine.keyboard.type(KeyText::character(' '));
                readInFrame_ = frames;
            }
            return;
        }
        maybeType(0.15);
    }
    void frameEnds(const GameState&) override {
        pictures[frames] = hashOf(program->machine.screen.pixels());
        if (handedOver == 0 && session != nullptr && !session->watching()) handedOver = frames;
        if (fastFrom != 0 && frames == fastFrom) {
            session->setFast(true);
            fastLiveStart = now_;
        }
        if (windBackAt != 0 && frames == windBackAt) {
            windBackAt = 0;
            tonesAtWindBack = tones.str().size();
            session->windBack();
        }
        if (frames >= lastFrame_) {
            endedInPlay = true;
            throw RunEnded{};
        }
        maybeType(0.05);
    }
    void gameEnds(const GameState&) override {
        pictures[frames] = hashOf(program->machine.screen.pixels());
        maybeType(0.3);
    }

    void restartCount(std::uint64_t at) { frames = at; }

private:
    bool endingInside() const { return endInsideFrom != 0 && frames >= endInsideFrom; }
    void endIfAsked() {
        if (readInFrame_ == 0 || readInFrame_ != frames) return;
        endedInside = true;
        throw RunEnded{};
    }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    void maybeType(double p) {
        if (endingInside()) return;
        while (chance(p)) type();
    }
    void type() {
        if (quiet || (session != nullptr && session->watching())) return;  // the script has the keyboard
        static constexpr const char* keys[] = {"6",    "6",      "4",     "8",    "2", "space",  "space", "up",
                                               "down", "left",   "right", "a",    "*", "return", "y",     "n",
                                               "q",    "escape", "f1",    "home", "x", "A",      "6",     "2"};
        const auto pick = std::uniform_int_distribution<std::size_t>(0, std::size(keys) - 1)(random_);
        KeyText key = script::keyNamed(keys[pick]);
        // Leaving is rare, ending a game now and then.
        if (key.is('x') && !chance(0.2)) key = KeyText::character('y');
        if (key.is('*') && !chance(0.2)) key = KeyText::character('6');
        program->machine.keyboard.type(key);
    }

    std::mt19937 random_;
    std::uint64_t lastFrame_;
    std::uint64_t readInFrame_ = 0;

public:
    std::int64_t now_ = 0;
};

struct Session {
    std::unique_ptr<Typist> live;
    StringSink recording;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<SessionHost> host;
    std::unique_ptr<Program> program;
    std::string state;
    // Each game the hall of fame was handed, with its recording.
    std::vector<std::pair<fame::FinishedGame, std::string>> kept;

    Session(unsigned seed, std::uint64_t lastFrame, const script::Script* watched = nullptr,
            std::uint64_t windBackAt = 0, std::uint64_t fastFrom = 0, std::uint64_t endInsideFrom = 0,
            bool quiet = false) {
        live = std::make_unique<Typist>(seed, lastFrame);
        live->endInsideFrom = endInsideFrom;
        live->quiet = quiet;
        recorder = std::make_unique<Recorder>(recording, "# a test\n");
        host = std::make_unique<SessionHost>(*live, 20);
        host->record(recorder.get());
        const auto keep = [this](const fame::FinishedGame& game, std::string_view text, std::int64_t) {
            kept.emplace_back(game, std::string(text));
            return fame::Kept{};
        };
        host->onGameEnd(keepFinishedGames(recording, *recorder, keep, nullptr));
        if (watched != nullptr) host->watch(*watched);
        live->session = host.get();
        live->windBackAt = windBackAt;
        live->fastFrom = fastFrom;
        playSession(*host, program, [&](Program& p, std::uint64_t from) {
            live->program = &p;
            live->restartCount(from);
        });
        recorder->finish();
        state = replay::stateJson(program->game, host->frames(), program->machine.rng.state());
    }
};

struct Replayed {
    std::map<std::uint64_t, std::uint64_t> pictures;
    std::string tones;
    std::string state;
};

// As the runner replays a file: read a line at a time, as the run needs it.
Replayed replayed(const std::string& script) {
    EXPECT_TRUE(std::holds_alternative<script::Script>(script::parseScript(script))) << script.substr(0, 400);
    std::string tones;
    replay::ReplayHost::Options options;
    options.soundLog = [&](std::string_view block) { tones += block; };
    script::ScriptReader reader(script);
    replay::ReplayHost host(reader, options);
    auto program = std::make_unique<Program>(host);
    Replayed out;
    host.onFrameShot([&](std::uint64_t frame) { out.pictures[frame] = hashOf(program->machine.screen.pixels()); });
    host.play(*program);
    out.tones = tones;
    out.state = replay::stateJson(program->game, host.frames(), program->machine.rng.state());
    return out;
}

// `heardAll`: the live host heard every tone; after a wind-back it heard only those from there.
void expectSameSession(const Session& s, const Replayed& r, unsigned seed, bool heardAll = true) {
    EXPECT_EQ(s.state, r.state) << "seed " << seed;
    if (heardAll) {
        EXPECT_EQ(s.live->tones.str(), r.tones) << "seed " << seed;
    } else {
        // The old program's sound and the headless run's are cut; from the frame the window
        // went on at, it hears what the runner logs.
        const std::string heard = s.live->tones.str().substr(s.live->tonesAtWindBack);
        ASSERT_TRUE(heard.starts_with("stop\nstop\n")) << "seed " << seed;
        EXPECT_TRUE(r.tones.ends_with(heard.substr(10))) << "seed " << seed;
        EXPECT_GT(heard.size(), 100u) << "seed " << seed;
    }
    EXPECT_EQ(s.live->pictures.size(), r.pictures.size()) << "seed " << seed;
    for (const auto& [frame, hash] : s.live->pictures) {
        const auto found = r.pictures.find(frame);
        ASSERT_NE(found, r.pictures.end()) << "seed " << seed << ", frame " << frame;
        ASSERT_EQ(found->second, hash) << "seed " << seed << ", frame " << frame;
    }
}

// The strongest check of the recorder: any session, typed at random into a buffer of 15,
// replays in the runner with the same picture at every frame, the same tones and the same
// state, however it ended.
TEST(Recording, RandomSessionsReplayExactly) {
    int games = 0;
    int inPlay = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const Session s(seed, 400 + seed * 97);
        const Replayed r = replayed(s.recording.text);
        expectSameSession(s, r, seed);
        games += s.live->frames > 0 ? 1 : 0;
        inPlay += s.live->endedInPlay ? 1 : 0;
        ASSERT_FALSE(testing::Test::HasFailure()) << s.recording.text.substr(0, 2000);
    }
    // The sessions cover both endings.
    EXPECT_GT(inPlay, 0);
    EXPECT_LT(inPlay, 40);
    EXPECT_GT(games, 20);
}

// A session that ends inside a frame, after its key step read a key (a window closed while the
// shot sounds): the recording ends at the window's last picture, and its replay too, not a
// frame later.
TEST(Recording, EndedInsideAFrameReplaysToTheWindowsLastPicture) {
    int inside = 0;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        const Session s(seed, 1'000'000, nullptr, 0, 0, 200 + seed * 37);
        if (!s.live->endedInside) continue;
        ++inside;
        const Replayed r = replayed(s.recording.text);
        ASSERT_FALSE(s.live->pictures.empty()) << "seed " << seed;
        EXPECT_EQ(r.pictures.size(), s.live->pictures.size()) << "seed " << seed;
        EXPECT_EQ(r.pictures.rbegin()->first, s.live->pictures.rbegin()->first) << "seed " << seed;
        for (const auto& [frame, hash] : s.live->pictures) {
            const auto found = r.pictures.find(frame);
            ASSERT_NE(found, r.pictures.end()) << "seed " << seed << ", frame " << frame;
            ASSERT_EQ(found->second, hash) << "seed " << seed << ", frame " << frame;
        }
        EXPECT_NE(s.recording.text.find("\nend " + std::to_string(s.live->pictures.rbegin()->first) + "\n"),
                  std::string::npos)
            << "seed " << seed << ": " << s.recording.text.substr(s.recording.text.size() - 80);
    }
    EXPECT_GT(inside, 10);
}

struct GameEnd {
    std::uint64_t game = 0;
    int score = 0;
    int sectors = 0;
    bool colour = true;
};

// The games the runner sees end in a script, and how the run ended.
std::vector<GameEnd> gamesEnded(const std::string& script, replay::EndReason& reason) {
    auto parsed = script::parseScript(script);
    EXPECT_TRUE(std::holds_alternative<script::Script>(parsed)) << script.substr(0, 400);
    replay::ReplayHost host(std::get<script::Script>(std::move(parsed)), {});
    auto program = std::make_unique<Program>(host);
    std::vector<GameEnd> ended;
    host.onGameEnd([&](const GameState& g) {
        ended.push_back({host.games(), g.score, g.sectors, program->machine.screen.mode() != DisplayMode::grey});
    });
    reason = host.play(*program);
    return ended;
}

// What the hall of fame keeps of a game: the session's recording up to that game's end, which
// the runner plays to that very game as the last one ending in it, with its score, and stops
// there (at the game-over screen's wait for a key).
TEST(Recording, EachFinishedGameReplaysToItsOwnEnd) {
    int checked = 0;
    int later = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const Session s(seed, 400 + seed * 97);
        for (const auto& [game, text] : s.kept) {
            replay::EndReason reason = replay::EndReason::leave;
            const std::vector<GameEnd> ended = gamesEnded(text, reason);
            ASSERT_EQ(ended.size(), game.game) << "seed " << seed << "\n" << text.substr(0, 2000);
            EXPECT_EQ(ended.back().score, game.score) << "seed " << seed;
            EXPECT_EQ(ended.back().sectors, game.sectors) << "seed " << seed;
            EXPECT_EQ(ended.back().colour, game.colour) << "seed " << seed;
            EXPECT_EQ(reason, replay::EndReason::script) << "seed " << seed;
            EXPECT_TRUE(text.starts_with("# a test\n")) << "seed " << seed;
            ++checked;
            later += game.game > 1 ? 1 : 0;
        }
        // Every game that ended in the session was handed over, in order.
        replay::EndReason reason = replay::EndReason::leave;
        EXPECT_EQ(gamesEnded(s.recording.text, reason).size(), s.kept.size()) << "seed " << seed;
    }
    EXPECT_GT(checked, 20);
    EXPECT_GT(later, 3);
}

// A kept game watched to its end is not the player's: nothing is kept again. Once the player's
// own keys reach the game, the games that end are the player's, and their recordings replay.
TEST(Watching, OnlyThePlayersGamesAreKept) {
    int watchedAlone = 0;
    int playedOn = 0;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        const Session first(seed, 3000);
        if (first.kept.empty()) continue;
        auto parsed = script::parseScript(first.kept.front().second);
        ASSERT_TRUE(std::holds_alternative<script::Script>(parsed));
        const script::Script script = std::get<script::Script>(parsed);

        const Session alone(seed, 100000, &script, 0, 0, 0, true);
        EXPECT_TRUE(alone.kept.empty()) << "seed " << seed;
        ++watchedAlone;

        const Session on(seed + 500, 6000, &script);
        for (const auto& [game, text] : on.kept) {
            replay::EndReason reason = replay::EndReason::leave;
            const std::vector<GameEnd> ended = gamesEnded(text, reason);
            ASSERT_EQ(ended.size(), game.game) << "seed " << seed;
            EXPECT_EQ(ended.back().score, game.score) << "seed " << seed;
            ++playedOn;
        }
    }
    EXPECT_GT(watchedAlone, 10);
    EXPECT_GT(playedOn, 5);
}

// Watching a recording in the window types its keys by the runner's rules: the same pictures
// and tones; where the script is spent the player goes on, and a recording of both replays too.
TEST(Watching, PlaysAsTheRunnerAndHandsOverWhereTheScriptEnds) {
    int compared = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const Session first(seed, 600 + seed * 50);
        const std::uint64_t firstFrames = first.live->frames;
        auto parsed = script::parseScript(first.recording.text);
        ASSERT_TRUE(std::holds_alternative<script::Script>(parsed));
        const script::Script script = std::get<script::Script>(parsed);

        const Session watched(seed + 1000, firstFrames + 500, &script);
        const Replayed original = replayed(first.recording.text);
        for (const auto& [frame, hash] : watched.live->pictures) {
            if (frame >= watched.live->handedOver) break;
            ASSERT_EQ(original.pictures.at(frame), hash) << "seed " << seed << ", frame " << frame;
            ++compared;
        }
        expectSameSession(watched, replayed(watched.recording.text), seed);
    }
    EXPECT_GT(compared, 1000);
}

// Ten seconds back replays the script headless from its start to the frame wanted, then the
// window goes on from there exactly.
TEST(Watching, WindsBackToTheSameFrames) {
    int woundBack = 0;
    for (unsigned seed = 3; seed <= 10; ++seed) {
        const Session first(seed, 2000);
        const auto& firstPictures = first.live->pictures;
        if (firstPictures.empty() || firstPictures.rbegin()->first < 400) continue;
        auto parsed = script::parseScript(first.recording.text);
        const script::Script script = std::get<script::Script>(parsed);
        const std::uint64_t backAt = firstPictures.rbegin()->first - 50;

        const Session watched(seed, 2000, &script, backAt);
        const Replayed original = replayed(first.recording.text);
        const std::uint64_t resumed = backAt - 200;
        ASSERT_TRUE(watched.live->pictures.count(resumed)) << "seed " << seed;
        for (auto it = watched.live->pictures.find(resumed); it != watched.live->pictures.end(); ++it) {
            if (it->first > backAt) break;
            ASSERT_EQ(original.pictures.at(it->first), it->second) << "seed " << seed << ", frame " << it->first;
        }
        // The recording starts over with the wind-back and still tells the whole session.
        expectSameSession(watched, replayed(watched.recording.text), seed, false);
        ++woundBack;
    }
    EXPECT_GE(woundBack, 4);
}

// Fast play is eight times the pace and silent; the game it shows is the same.
TEST(Watching, FastPlayIsSilentAndTheSameGame) {
    int checked = 0;
    for (unsigned seed = 1; seed <= 12 && checked < 3; ++seed) {
        const Session first(seed, 3000);
        auto parsed = script::parseScript(first.recording.text);
        const script::Script script = std::get<script::Script>(parsed);
        const Session watched(seed, 3000, &script, 0, 20);
        if (watched.live->handedOver < 400) continue;  // too short a script to measure
        ++checked;
        // Until the keyboard is handed over (fast play ends there), not a tone reaches the
        // speaker, and the game is the runner's.
        EXPECT_EQ(watched.live->tonesWhileFast, 0) << "seed " << seed;
        const std::int64_t liveTicks = watched.live->now_ - watched.live->fastLiveStart;
        EXPECT_GT(liveTicks, 0) << "seed " << seed;
        const Replayed original = replayed(first.recording.text);
        for (const auto& [frame, hash] : watched.live->pictures) {
            if (frame >= watched.live->handedOver) break;
            ASSERT_EQ(original.pictures.at(frame), hash) << "seed " << seed << ", frame " << frame;
        }
    }
    EXPECT_EQ(checked, 3);
}

TEST(Watching, FastClockIsEightTimesTheLiveOne) {
    Typist live(1, 100000);
    SessionHost session(live, 20);
    session.watch(std::get<script::Script>(script::parseScript("keys y space\nat 100000 6\n")));
    Program program(session, pcTypeAheadKeys);
    live.program = &program;
    session.begin(program);
    live.now_ = 1000;
    const std::int64_t start = session.nowTicks32();
    session.setFast(true);
    live.now_ += 50;
    EXPECT_EQ(session.nowTicks32(), start + 8 * 50);
    // A wait of 80 game ticks is 10 live ones.
    session.waitUntilTicks32(session.nowTicks32() + 80);
    EXPECT_EQ(live.now_, 1000 + 50 + 10);
    session.setFast(false);
    live.now_ += 7;
    EXPECT_EQ(session.nowTicks32(), start + 8 * 60 + 7);
}

}  // namespace
}  // namespace quorevan::host
