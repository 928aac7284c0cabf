#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "flow/Program.hpp"
#include "hosts/replay/Outputs.hpp"
#include "hosts/replay/ReplayHost.hpp"
#include "hosts/script/Script.hpp"
#include "hosts/script/ScriptFeed.hpp"

namespace quorevan::replay {
namespace {

TEST(ScriptReader, AcceptsKeysAndFrameLines) {
    const auto parsed = script::parseScript(
        "# a comment\n\n \t \nkeys y N 6 * ' space return\r\nat 007 up down left right\n  at\t12  x  \n");
    ASSERT_TRUE(std::holds_alternative<script::Script>(parsed));
    const script::Script& s = std::get<script::Script>(parsed);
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

// `at F KEY...` lines with single spaces are read by a shortcut: lines on either side of its
// edges read as the general reading has them.
TEST(ScriptReader, ShortAtLinesReadLikeAnyOther) {
    const auto y = KeyText::character('y');
    const auto six = KeyText::character('6');
    const struct {
        const char* text;
        std::uint64_t frame;
        std::vector<KeyText> keys;
    } cases[] = {
        {"at 5 y\n", 5, {y}},
        {"at 5 y 6", 5, {y, six}},
        {"at 5 y \n", 5, {y}},
        {"at 5 y\r\n", 5, {y}},
        {"at 5  y\n", 5, {y}},
        {"at 5\ty\n", 5, {y}},
        {"at 005 # ~\n", 5, {KeyText::character('#'), KeyText::character('~')}},
        {"at 5 y space\n", 5, {y, KeyText::character(' ')}},
        {"at 5 space\r\n", 5, {KeyText::character(' ')}},
        {"at 5 up code54 scan72\n", 5, {KeyText::extended('H'), six, KeyText::extended('H')}},
        {"at 123456789012345678 6\n", 123456789012345678u, {six}},
        {"at 1234567890123456789 6\n", 1234567890123456789u, {six}},
        {"at 99999999999999999999 6\n", std::numeric_limits<std::uint64_t>::max(), {six}},
    };
    for (const auto& c : cases) {
        const auto parsed = script::parseScript(c.text);
        ASSERT_TRUE(std::holds_alternative<script::Script>(parsed)) << c.text;
        const script::Script& s = std::get<script::Script>(parsed);
        ASSERT_EQ(s.lines.size(), 1u) << c.text;
        EXPECT_EQ(s.lines[0].atFrame, c.frame) << c.text;
        EXPECT_EQ(s.lines[0].keys, c.keys) << c.text;
    }
}

TEST(ScriptReader, NamesTheLineOfEachBadOne) {
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"keys\n", 1},         {"keys y\nat 0 y\n", 2}, {"at 5\n", 1},
        {"at x5 y\n", 1},      {"at -3 y\n", 1},        {"at +3 y\n", 1},
        {"keys Space\n", 1},   {"keys y\nKeys y\n", 2}, {"keys yy\n", 1},
        {"#\n\nfire y\n", 3},  {"keys y\r\r\n", 1},     {"keys y\fx\n", 1},
        {"keys y,space\n", 1}, {"at 1.5 y\n", 1},       {" # not a comment\n", 1},
        {"end\n", 1},          {"end x\n", 1},          {"end 5 6\n", 1},
        {"end 5\nend 6\n", 2}, {"keys code256\n", 1},   {"keys F1\n", 1},
        {"at 5 yy\n", 1},      {"at 5 y \x7f\n", 1},    {"at 0 y\n", 1},
        {"at 5 \x01\n", 1},    {"at 5 y y\x80\n", 1},   {"at 5 \n", 1},
    };
    for (const auto& [text, line] : cases) {
        const auto parsed = script::parseScript(text);
        ASSERT_TRUE(std::holds_alternative<script::ScriptError>(parsed)) << text;
        EXPECT_EQ(std::get<script::ScriptError>(parsed).lineNumber, line) << text;
        EXPECT_EQ(std::get<script::ScriptError>(parsed).message.find('\n'), std::string::npos);
    }
}

// A recording of a session that stopped in play ends with `end F`: the run stops there, as
// with --frames F, whichever of the two comes first.
TEST(ScriptReader, AnEndLineStopsTheRunAfterItsFrame) {
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {{0, 30}, {20, 20}, {40, 30}};
    for (const auto& [frames, expected] : cases) {
        const auto parsed = script::parseScript("keys y space\nat 5 6\n# the end\nend 30\n");
        ASSERT_TRUE(std::holds_alternative<script::Script>(parsed));
        EXPECT_EQ(std::get<script::Script>(parsed).endFrame, 30u);
        ReplayHost::Options options;
        options.lastFrame = frames;
        ReplayHost host(std::get<script::Script>(parsed), options);
        auto program = std::make_unique<Program>(host);
        EXPECT_EQ(host.play(*program), EndReason::frames);
        EXPECT_EQ(host.frames(), expected);
    }
}

// A session stopped before play frame 1 (in the launch sweep) ends with `end 0`: the runner
// plays no frame of its own beyond it, and no game ends in it.
TEST(ScriptReader, EndZeroStopsAsTheFirstFrameWouldBegin) {
    // At the waits before play when the keys run out there, else as frame 1 would begin.
    const std::pair<const char*, EndReason> cases[] = {
        {"end 0\n", EndReason::script},
        {"keys y\nend 0\n", EndReason::script},
        {"keys y space\n# stopped\nend 000\n", EndReason::frames},
        {"keys y x\nend 0\n", EndReason::frames},
    };
    for (const auto& [text, reason] : cases) {
        const auto parsed = script::parseScript(text);
        ASSERT_TRUE(std::holds_alternative<script::Script>(parsed)) << text;
        EXPECT_EQ(std::get<script::Script>(parsed).endFrame, 0u) << text;
        ReplayHost host(std::get<script::Script>(parsed), {});
        auto program = std::make_unique<Program>(host);
        int games = 0;
        host.onGameEnd([&](const GameState&) { ++games; });
        EXPECT_EQ(host.play(*program), reason) << text;
        EXPECT_EQ(host.frames(), 0u) << text;
        EXPECT_EQ(games, 0) << text;
    }
    // Without it, the same keys play a whole game by themselves.
    const auto parsed = script::parseScript("keys y space\n");
    ReplayHost host(std::get<script::Script>(parsed), {});
    auto program = std::make_unique<Program>(host);
    host.play(*program);
    EXPECT_GT(host.frames(), 0u);
}

// Standard input that never ends, typing ahead line after line: refused in one line once the
// keys typed ahead pass the bound, instead of growing until memory runs out.
TEST(ScriptReader, EndlessTypeAheadOnAStreamIsRefused) {
    class Endless final : public script::LineSource {
    public:
        bool next(script::ScriptLine& line) override {
            line.lineNumber = ++lines;
            line.atFrame = 0;
            line.keys.assign(2, KeyText::character('y'));
            return true;
        }
        std::uint64_t lines = 0;
    };
    Endless endless;
    ReplayHost host(endless, {});
    auto program = std::make_unique<Program>(host);
    try {
        host.play(*program);
        ADD_FAILURE() << "endless keys were taken";
    } catch (const script::ScriptFailed& failed) {
        EXPECT_EQ(failed.error.message, "more than 1048576 keys typed ahead of the game's reads");
        EXPECT_EQ(failed.error.lineNumber, script::mostKeysAhead / 2 + 1);
    }
    EXPECT_LE(program->machine.keyboard.waiting(), script::mostKeysAhead);
}

TEST(ScriptReader, HugeFrameNumbersSaturate) {
    const auto parsed = script::parseScript("at 99999999999999999999999999 y\n");
    ASSERT_TRUE(std::holds_alternative<script::Script>(parsed));
    EXPECT_EQ(std::get<script::Script>(parsed).lines[0].atFrame, UINT64_MAX);
}

// A descriptor reading the text from a file, as the runner reads a script.
struct TextFile {
    explicit TextFile(std::string_view text) : file(std::tmpfile()) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fflush(file);
        std::rewind(file);
    }
    ~TextFile() { std::fclose(file); }
    int fd() const { return fileno(file); }
    std::FILE* file;
};

std::vector<script::ScriptLine> readAll(script::ScriptReader& reader, std::optional<script::ScriptError>& error) {
    std::vector<script::ScriptLine> lines;
    script::ScriptLine line;
    while (reader.next(line)) lines.push_back(line);
    if (reader.failure() != nullptr) error = *reader.failure();
    return lines;
}

bool sameLines(const std::vector<script::ScriptLine>& a, const std::vector<script::ScriptLine>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].lineNumber != b[i].lineNumber || a[i].atFrame != b[i].atFrame || a[i].keys != b[i].keys) return false;
    }
    return true;
}

// Lines of every length, so some straddle the reader's blocks, with comments, blanks and
// carriage returns, the last without its newline.
std::string manyLines() {
    std::string text;
    for (int i = 1; i <= 6000; ++i) {
        if (i % 7 == 0) {
            text += "# note\n";
        } else if (i % 11 == 0) {
            text += " \t\n";
        } else {
            text += "at " + std::to_string(i) + " 6";
            for (int k = 0; k < i % 23; ++k) text += " space";
            text += i % 5 == 0 ? "\r\n" : "\n";
        }
    }
    return text + "keys x";
}

TEST(ScriptReader, ReadsTheSameLinesFromADescriptorAsFromText) {
    const std::string text = manyLines();
    ASSERT_GT(text.size(), 3u * 64 * 1024);
    script::ScriptReader fromText(text);
    TextFile file(text);
    script::ScriptReader fromFile(file.fd());
    std::optional<script::ScriptError> textError, fileError;
    const std::vector<script::ScriptLine> expected = readAll(fromText, textError);
    const std::vector<script::ScriptLine> got = readAll(fromFile, fileError);
    EXPECT_FALSE(textError || fileError);
    ASSERT_EQ(expected.size(), 6000u - 6000 / 7 - (6000 / 11 - 6000 / 77) + 1);
    EXPECT_TRUE(sameLines(expected, got));
    EXPECT_EQ(got.back().lineNumber, 6001u);
    EXPECT_EQ(got.back().keys, std::vector<KeyText>{KeyText::character('x')});
}

TEST(ScriptReader, ALineOverOneMebibyteIsABadLine) {
    const std::string longest = "keys y\n#" + std::string(script::longestLineBytes - 1, 'x') + "\nkeys 6\n";
    const std::string tooLong = "keys y\n#" + std::string(script::longestLineBytes, 'x') + "\nkeys 6\n";
    const std::string endless = "keys y\n" + std::string(3 * script::longestLineBytes, 'k');
    struct Case {
        const char* what;
        const std::string& text;
        std::size_t lines;  // read before the end or the bad line
        std::uint64_t badLine;
    };
    const Case cases[] = {
        {"exactly 1 MiB", longest, 2, 0}, {"a byte more", tooLong, 1, 2}, {"no newline", endless, 1, 2}};
    for (const Case& c : cases) {
        for (const bool fromFile : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (fromFile ? " from a file" : " from text"));
            TextFile file(c.text);
            script::ScriptReader reader = fromFile ? script::ScriptReader(file.fd()) : script::ScriptReader(c.text);
            std::optional<script::ScriptError> error;
            EXPECT_EQ(readAll(reader, error).size(), c.lines);
            ASSERT_EQ(error.has_value(), c.badLine != 0);
            if (error) {
                EXPECT_EQ(error->lineNumber, c.badLine);
                EXPECT_EQ(error->message, "line is longer than 1 MiB");
            }
        }
    }
}

TEST(ScriptReader, CountsLinesPastFourBillion) {
    const std::uint64_t before = std::uint64_t{1} << 32;
    script::ScriptReader reader("keys y\n\nkeys ?!\n");
    reader.skipLineNumbers(before);
    script::ScriptLine line;
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line.lineNumber, before + 1);
    EXPECT_FALSE(reader.next(line));
    ASSERT_NE(reader.failure(), nullptr);
    EXPECT_EQ(reader.failure()->lineNumber, before + 3);
}

TEST(ScriptReader, AFailedReadIsNoEmptyScript) {
    const int folder = ::open("/", O_RDONLY);
    ASSERT_GE(folder, 0);
    script::ScriptReader reader(folder);
    script::ScriptLine line;
    EXPECT_FALSE(reader.next(line));
    ASSERT_NE(reader.failure(), nullptr);
    EXPECT_EQ(reader.failure()->lineNumber, 0u) << "not a line's fault";
    EXPECT_EQ(reader.failure()->message, std::strerror(EISDIR));
    ::close(folder);
}

// The host reads a line only when it needs to know what comes next, so a bad line stops
// a run that has played up to it.
TEST(Replay, ABadLineStopsTheRunWhenItIsReached) {
    const std::string text = "keys y space\nat 5 6\nat 40 8\nat 60 bogus\n";
    script::ScriptReader reader(text);
    ReplayHost host(reader, {});
    auto program = std::make_unique<Program>(host);
    try {
        host.play(*program);
        ADD_FAILURE() << "the run ended without the bad line";
    } catch (const script::ScriptFailed& failed) {
        EXPECT_EQ(failed.error.lineNumber, 4u);
        EXPECT_EQ(failed.error.message, "unknown key name 'bogus'");
    }
    EXPECT_EQ(host.frames(), 40u) << "the line is read once the one before it is typed";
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
    auto parsed = script::parseScript(text);
    EXPECT_TRUE(std::holds_alternative<script::Script>(parsed)) << text;
    const auto into = [](std::string* log) -> LogSink { return [log](std::string_view block) { log->append(block); }; };
    ReplayHost::Options options{frames, {}, {}};
    if (logSound) options = {frames, into(run.sound.get()), into(run.tones.get())};
    run.host = std::make_unique<ReplayHost>(std::get<script::Script>(std::move(parsed)), std::move(options));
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

// Every tone starts where the one before it ends, a silencing where the clock stands, and
// without the times the tone log is the sound log.
TEST(Replay, TheTonesLogTimesEveryToneOnTheSoundClock) {
    std::ifstream golden(std::string(QUOREVAN_TEST_DATA) + "/golden/long-game.script");
    const std::string script((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    ScriptRun run = play(script, 0, true);
    std::istringstream tones(*run.tones);
    std::string untimed;
    std::int64_t end = 0;
    std::int64_t lastStop = 0;
    int stops = 0;
    for (std::string line; std::getline(tones, line);) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "stop") {
            std::int64_t at = 0;
            fields >> at;
            EXPECT_GE(at, lastStop) << "the clock ran back";
            EXPECT_LE(at, end) << "a silencing after everything ended";
            lastStop = end = at;
            untimed += "stop\n";
            ++stops;
            continue;
        }
        std::int64_t start = 0;
        int frequency = 0, duration = 0;
        fields >> frequency >> duration;
        start = std::stoll(first);
        ASSERT_EQ(start, end) << line;
        end = start + duration;
        untimed += std::to_string(frequency) + " " + std::to_string(duration) + "\n";
    }
    EXPECT_EQ(untimed, *run.sound);
    EXPECT_GT(stops, 10);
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

// Only printable ASCII goes out as it is: a byte of 127 or more alone is no UTF-8.
TEST(StateJson, EscapesEveryKeyByteOutsidePrintableAscii) {
    const std::pair<const char*, const char*> cases[] = {
        {"up", "\"\\u0000H\""},    {"code200", "\"\\u00c8\""}, {"code127", "\"\\u007f\""}, {"code255", "\"\\u00ff\""},
        {"code31", "\"\\u001f\""}, {"\"", "\"\\\"\""},         {"\\", "\"\\\\\""},         {"~", "\"~\""},
    };
    for (const auto& [key, written] : cases) {
        ScriptRun run = play(std::string("keys y space\nat 1 ") + key + "\n", 1);
        const std::string json = stateJson(run.g(), 0, 0);
        EXPECT_NE(json.find(std::string("\"key\": ") + written + ","), std::string::npos) << key << json.substr(0, 300);
    }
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
