#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "flow/Program.hpp"
#include "hosts/replay/Outputs.hpp"
#include "hosts/replay/ReplayHost.hpp"
#include "hosts/replay/Script.hpp"

namespace quorevan::replay {
namespace {

TEST(ScriptReader, AcceptsKeysAndFrameLines) {
    const auto parsed =
        parseScript("# a comment\n\n \t \nkeys y N 6 * ' space return\r\nat 007 up down left right\n  at\t12  x  \n");
    ASSERT_TRUE(std::holds_alternative<Script>(parsed));
    const Script& s = std::get<Script>(parsed);
    ASSERT_EQ(s.lines.size(), 3u);
    EXPECT_EQ(s.lines[0].lineNumber, 4);
    EXPECT_EQ(s.lines[0].atFrame, 0u);
    const std::vector<KeyText> first = {KeyText::character('y'), KeyText::character('N'),  KeyText::character('6'),
                                        KeyText::character('*'), KeyText::character('\''), KeyText::character(' '),
                                        KeyText::character('\r')};
    EXPECT_EQ(s.lines[0].keys, first);
    EXPECT_EQ(s.lines[1].atFrame, 7u);
    const std::vector<KeyText> arrows = {KeyText::extended('H'), KeyText::extended('P'), KeyText::extended('K'),
                                         KeyText::extended('M')};
    EXPECT_EQ(s.lines[1].keys, arrows);
    EXPECT_EQ(s.lines[2].atFrame, 12u);
}

TEST(ScriptReader, NamesTheLineOfEachBadOne) {
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"keys\n", 1},         {"keys y\nat 0 y\n", 2}, {"at 5\n", 1},
        {"at x5 y\n", 1},      {"at -3 y\n", 1},        {"at +3 y\n", 1},
        {"keys Space\n", 1},   {"keys y\nKeys y\n", 2}, {"keys yy\n", 1},
        {"#\n\nfire y\n", 3},  {"keys y\r\r\n", 1},     {"keys y\fx\n", 1},
        {"keys y,space\n", 1}, {"at 1.5 y\n", 1},       {" # not a comment\n", 1},
    };
    for (const auto& [text, line] : cases) {
        const auto parsed = parseScript(text);
        ASSERT_TRUE(std::holds_alternative<ScriptError>(parsed)) << text;
        EXPECT_EQ(std::get<ScriptError>(parsed).lineNumber, line) << text;
        EXPECT_EQ(std::get<ScriptError>(parsed).message.find('\n'), std::string::npos);
    }
}

TEST(ScriptReader, HugeFrameNumbersSaturate) {
    const auto parsed = parseScript("at 99999999999999999999999999 y\n");
    ASSERT_TRUE(std::holds_alternative<Script>(parsed));
    EXPECT_EQ(std::get<Script>(parsed).lines[0].atFrame, UINT64_MAX);
}

struct ScriptRun {
    std::unique_ptr<std::string> sound = std::make_unique<std::string>();
    std::unique_ptr<std::string> tones = std::make_unique<std::string>();
    std::unique_ptr<ReplayHost> host;
    std::unique_ptr<Program> program;
    EndReason reason = EndReason::script;
    std::vector<Screen::Pixels> shots;

    GameState& g() { return program->game; }
};

ScriptRun play(const std::string& text, std::uint64_t frames = 0, bool logSound = false) {
    ScriptRun run;
    auto parsed = parseScript(text);
    EXPECT_TRUE(std::holds_alternative<Script>(parsed)) << text;
    const auto into = [](std::string* log) -> LogSink { return [log](std::string_view block) { log->append(block); }; };
    ReplayHost::Options options{frames, {}, {}};
    if (logSound) options = {frames, into(run.sound.get()), into(run.tones.get())};
    run.host = std::make_unique<ReplayHost>(std::get<Script>(std::move(parsed)), std::move(options));
    run.program = std::make_unique<Program>(*run.host);
    run.host->onFrameShot([&run](std::uint64_t) { run.shots.push_back(run.program->machine.screen.pixels()); });
    run.reason = run.host->play(*run.program);
    return run;
}

TEST(Replay, AnEmptyWaitWithNothingPendingEndsTheRun) {
    ScriptRun run = play("keys y\n");
    EXPECT_EQ(run.reason, EndReason::script);
    EXPECT_EQ(run.host->frames(), 0u);
    EXPECT_EQ(run.host->games(), 0u);
    EXPECT_TRUE(run.g().key.empty()) << "the instruction page's empty read";
}

TEST(Replay, FrameLinesArriveJustBeforeTheirKeyStep) {
    ScriptRun run = play("keys y space\nat 3 6\nat 3 6\nat 5 6\n", 6);
    EXPECT_EQ(run.reason, EndReason::frames);
    ASSERT_EQ(run.shots.size(), 6u);
    EXPECT_EQ(run.g().speed, 6);
    EXPECT_EQ(run.g().fuel, 317);
    ScriptRun early = play("keys y space\nat 3 6\nat 3 6\nat 5 6\n", 3);
    EXPECT_EQ(early.g().speed, 2) << "one key a frame: the second 6 waits";
}

TEST(Replay, AWaitTypesTheNextLineAtOnce) {
    // The instruction page takes the frame-100 line; the 6 after it follows straight on.
    ScriptRun run = play("keys y\nat 100 space\nkeys 6\n", 1);
    EXPECT_EQ(run.g().key, KeyText::character('6'));
    EXPECT_EQ(run.g().speed, 2);
}

TEST(Replay, FramesCountOnAcrossGamesAndKeysSurviveTheRestart) {
    ScriptRun run = play("keys y space 6 * return n space *\n");
    EXPECT_EQ(run.reason, EndReason::script);
    EXPECT_EQ(run.host->games(), 2u);
    EXPECT_EQ(run.host->frames(), 3u);
    EXPECT_EQ(run.program->machine.screen.mode(), DisplayMode::grey);
    EXPECT_EQ(run.g().speed, 0) << "a fresh game";
    EXPECT_EQ(run.g().rating, "----- SPACE CADET -----");
}

TEST(Replay, LeavingEndsWithTheFarewell) {
    ScriptRun run = play("keys y space * y X\n", 0, true);
    EXPECT_EQ(run.reason, EndReason::leave);
    EXPECT_EQ(run.program->machine.screen.mode(), DisplayMode::text80);
    EXPECT_EQ(run.g().key, KeyText::character('X'));
    const std::string& log = *run.sound;
    EXPECT_EQ(log.substr(log.size() - 16), "100 320\n800 128\n") << "the game-over tone, one beep for the y";
}

TEST(Replay, AGameEndingInTheLastFrameStopsBeforeItsGameOverScreen) {
    ScriptRun run = play("keys y space\nat 2 *\n", 2);
    EXPECT_EQ(run.reason, EndReason::frames);
    EXPECT_EQ(run.shots.size(), 2u);
    EXPECT_TRUE(run.g().rating.empty());
}

TEST(Replay, SoundLogListsEveryToneAndEachStop) {
    ScriptRun run = play("keys y space 6 * return\n", 0, true);
    const std::string& log = *run.sound;
    // 100 title tones, 191 launch tones, one thrust tune of 8 notes with their silences,
    // the game-over tone, then the stop of the restart.
    int lines = 0;
    for (const char c : log) lines += c == '\n';
    EXPECT_EQ(lines, 100 + 191 + 16 + 1 + 1 + 100);
    EXPECT_NE(log.find("\n2000 3\n110 7\n0 1\n123 7\n0 1\n65 7\n"), std::string::npos);
    EXPECT_NE(log.find("100 320\nstop\n"), std::string::npos);
}

TEST(Replay, SameScriptSameEverything) {
    const std::string script = "keys y space 6 6 6\nat 20 space 8\nat 40 space 2 2\nat 90 space 4 space\n";
    ScriptRun a = play(script, 400, true);
    ScriptRun b = play(script, 400, true);
    EXPECT_EQ(a.shots, b.shots);
    EXPECT_EQ(*a.sound, *b.sound);
    EXPECT_EQ(stateJson(a.g(), a.host->frames(), a.program->machine.rng.state()),
              stateJson(b.g(), b.host->frames(), b.program->machine.rng.state()));
}

TEST(StateJson, HoldsExactlyTheGameFieldsFramesAndGenerator) {
    ScriptRun run = play("keys y space\n", 1);
    const std::string json = stateJson(run.g(), run.host->frames(), run.program->machine.rng.state());
    std::set<std::string> names;
    // One field a line: two blanks, the quoted name, a colon.
    for (std::size_t at = json.find("\n  \""); at != std::string::npos; at = json.find("\n  \"", at + 1)) {
        const std::size_t start = at + 4;
        names.insert(json.substr(start, json.find('"', start) - start));
    }
    const std::set<std::string> expected = {
        "shipX",      "shipY",    "speed",     "climb",    "moved",          "flameShown",  "flameY",
        "key",        "lastChar", "fuel",      "laser",    "shotActive",     "shotX",       "shotY",
        "shotStep",   "score",    "sectors",   "distance", "spawned",        "markerCount", "markerX",
        "markerY",    "orbCount", "orbX",      "orbY",     "cruiserCount",   "cruiserX",    "cruiserY",
        "boltActive", "boltX",    "boltY",     "boltStep", "satelliteCount", "satelliteX",  "satelliteY",
        "baseX",      "baseY",    "baseFresh", "docked",   "debrisX",        "debrisY",     "debrisDX",
        "debrisDY",   "rating",   "frames",    "rng"};
    EXPECT_EQ(names, expected);
    EXPECT_NE(json.find("\"key\": \"\""), std::string::npos);
    EXPECT_NE(json.find("\"orbX\": [291, 0, 0, 0, 0, 0, 0, 0, 0, 0]"), std::string::npos);
    EXPECT_NE(json.find("\"debrisDX\": [-8, -5, 4, -5, 6, 8,"), std::string::npos);
    EXPECT_NE(json.find("\"frames\": 1"), std::string::npos);
}

TEST(StateJson, WritesACursorKeyWithItsZeroCharacter) {
    ScriptRun run = play("keys y space\nat 1 up\n", 1);
    const std::string json = stateJson(run.g(), 0, 0);
    EXPECT_NE(json.find("\"key\": \"\\u0000H\""), std::string::npos) << json.substr(0, 300);
}

TEST(Pgm, IsTheRawColourNumbers) {
    Screen screen;
    screen.setPixel(0, 0, 3);
    screen.setPixel(319, 199, 2);
    const std::string pgm = screenPgm(screen.pixels());
    ASSERT_EQ(pgm.size(), 13u + 64000u);
    EXPECT_EQ(pgm.substr(0, 13), "P5\n320 200\n3\n");
    EXPECT_EQ(pgm[13], 3);
    EXPECT_EQ(pgm.back(), 2);
}

}  // namespace
}  // namespace quorevan::replay
