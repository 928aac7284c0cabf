#include "hosts/common/session/Recorder.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "hosts/script/KeyNames.hpp"
#include "hosts/script/Script.hpp"
#include "hosts/script/ScriptFeed.hpp"
#include "platform/Keyboard.hpp"

namespace quorevan::host {
namespace {

// A run of reads, one token each:
//   w:K  a wait (colour question, instructions, game over) reads K
//   f    a play frame begins          s / s:K  its key step reads nothing / K
//   p:K  the pause inside the key step reads K
//   r / r:K  the key step reads again after the pause: nothing / K
//   n    the frame ends                e    the game ends
//   k    a wait finds nothing and waits for the player
//   |    where the runner's replay of the recording ends (the recorder takes no notice)
std::vector<std::string> tokens(const std::string& reads) {
    std::istringstream in(reads);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

KeyText keyOf(const std::string& token) {
    return token.size() > 2 ? script::keyNamed(token.substr(2)) : KeyText::none();
}

std::string record(const std::string& reads) {
    StringSink sink;
    Recorder recorder(sink, "");
    for (const std::string& t : tokens(reads)) {
        switch (t[0]) {
            case 'f': recorder.frameBegins(); break;
            case 's':
                recorder.keyStepBegins();
                if (t.size() > 2) recorder.keyRead(keyOf(t));
                break;
            case 'r':
                if (t.size() > 2) recorder.keyRead(keyOf(t));
                break;
            case 'w':
            case 'p': recorder.keyRead(keyOf(t)); break;
            case 'n': recorder.frameEnds(); break;
            case 'k': recorder.awaitingKey(); break;
            case 'e': recorder.gameEnds(); break;
            case '|': break;
            default: ADD_FAILURE() << "bad token " << t;
        }
    }
    recorder.finish();
    return sink.text;
}

// Replays the script through the runner's reader and release rules: every read must find
// what the session read, the empty reads of key steps included, up to where the run ends.
void expectReplaysReadForRead(const std::string& script, const std::string& reads) {
    auto parsed = script::parseScript(script);
    ASSERT_TRUE(std::holds_alternative<script::Script>(parsed)) << script;
    script::ScriptFeed feed(std::get<script::Script>(parsed));
    Keyboard keyboard;
    feed.attach(keyboard);
    std::uint64_t frames = 0;
    int at = 0;
    const std::vector<std::string> all = tokens(reads);
    for (const std::string& t : all) {
        ++at;
        const KeyText want = keyOf(t);
        if (t == "|") {
            // The runner stops here: at the end of the frame its `end` line names, or at a wait
            // that finds nothing with nothing left to type.
            const std::string& before = all[static_cast<std::size_t>(at) - 2];
            const std::string& after = all[static_cast<std::size_t>(at)];
            if (before == "n") {
                EXPECT_TRUE(feed.endFrame() && frames >= *feed.endFrame()) << "at " << at << " of " << reads;
            } else {
                EXPECT_TRUE((after[0] == 'w' || after[0] == 'p') && keyboard.inkey().empty() && !feed.keyAwaited())
                    << "at " << at << " of " << reads;
            }
            break;
        }
        switch (t[0]) {
            case 'f': ++frames; break;
            case 's':
                feed.keyStep(frames);
                EXPECT_EQ(keyboard.inkey(), want) << "read " << at << " of " << reads;
                break;
            case 'r': EXPECT_EQ(keyboard.inkey(), want) << "read " << at << " of " << reads; break;
            case 'w':
            case 'p': {
                KeyText got = keyboard.inkey();
                while (got.empty() && feed.keyAwaited()) got = keyboard.inkey();
                EXPECT_EQ(got, want) << "read " << at << " of " << reads;
                break;
            }
            default: break;
        }
    }
    EXPECT_FALSE(feed.pending()) << script;
    EXPECT_EQ(keyboard.waiting(), 0u) << script;
}

TEST(Recorder, WritesEachReadWhereTheRunnerReleasesItForThatRead) {
    struct Case {
        const char* reads;
        const char* lines;
    };
    const Case cases[] = {
        // The waits before play: one line, typed ahead at the top; a session that stops after
        // them, before play frame 1, says so.
        {"w:y w:space", "keys y space\nend 0\n"},
        {"w:y w:space k", "keys y space\n"},
        // Keys of key steps at their frames; a key ending the game takes the game over's reads
        // along, since no read can come between.
        {"w:y w:space f s f s:6 f s f s:* e w:return w:n", "keys y space\nat 2 6\nat 4 * return n\n"},
        // After a key step that found nothing, a wait's key waits for the wait: the frame not begun.
        {"w:y w:x f s:6 f s e w:return", "keys y x\nat 1 6\nat 3 return\n"},
        {"w:y w:x f s f s e w:return", "keys y x\nat 3 return\n"},
        // A game that ends at the fuel check has no key step in its last frame.
        {"w:y w:x f s:6 f e w:return", "keys y x\nat 1 6 return\n"},
        // The pause's reads and the read after it are the same key step's.
        {"w:y w:x f s:a p:z r n f s:6 n", "keys y x\nat 1 a z\nat 2 6\nend 2\n"},
        {"w:y w:x f s:a p:z r:8 n", "keys y x\nat 1 a z 8\nend 1\n"},
        {"w:y w:x f s:A p:a r:a p:* r:* n", "keys y x\nat 1 A a a * *\nend 1\n"},
        // Beeps at the question, then the game over of a second game at the frame that follows.
        {"w:q w:q w:y w:x f s e w:return w:y w:x f s:6 f s:* e", "keys q q y x\nat 2 return y x 6\nat 3 *\n"},
        // Every key text has a name.
        {"w:escape w:f1 w:code130 w:scan3 w:home w:y k", "keys escape f1 code130 scan3 home y\n"},
        // A session that ends in play says after which frame.
        {"w:y w:x f s:6 n f s n f", "keys y x\nat 1 6\nend 2\n"},
        // ... but not one that ended in a pause: the runner's replay ends in that same wait.
        {"w:y w:x f s:6 n f s:a k", "keys y x\nat 1 6\nat 2 a\n"},
        // The keys of a frame the window never finished are not the recording's: it ends where
        // the window's last picture was, and so does its replay.
        {"w:y w:x f s:6 n | f s:8", "keys y x\nat 1 6\nend 1\n"},
        {"w:y w:x f s:6 n f s:a k | p:z", "keys y x\nat 1 6\nat 2 a\nend 1\n"},
        // Stopped in the launch sweep, and as play frame 1 began.
        {"", "end 0\n"},
        {"w:y w:x f", "keys y x\nend 0\n"},
    };
    for (const Case& c : cases) {
        const std::string script = record(c.reads);
        EXPECT_EQ(script, c.lines) << c.reads;
        expectReplaysReadForRead(script, c.reads);
    }
}

// A wait that takes a frame line takes the plain lines after it along, so they are in the
// keyboard for the very next read: from a script held whole and one read as it goes alike.
TEST(ScriptFeed, AnAwaitedLineReleasesThePlainLinesAfterIt) {
    const std::string text = "at 100 x\nkeys return\nat 200 y\n";
    script::ScriptReader reader(text);
    script::ScriptFeed fromText(reader);
    script::ScriptFeed whole(std::get<script::Script>(script::parseScript(text)));
    for (script::ScriptFeed* feed : {&fromText, &whole}) {
        Keyboard keyboard;
        feed->attach(keyboard);
        EXPECT_EQ(keyboard.waiting(), 0u);
        ASSERT_TRUE(feed->keyAwaited());
        EXPECT_EQ(keyboard.waiting(), 2u);
        EXPECT_EQ(keyboard.inkey(), KeyText::character('x'));
        EXPECT_EQ(keyboard.inkey(), script::keyNamed("return"));
        EXPECT_TRUE(feed->pending()) << "the next frame line waits for its frame or a wait";
    }
}

TEST(Recorder, StartsOverWithItsHeading) {
    StringSink sink;
    Recorder recorder(sink, "# heading\n");
    recorder.keyRead(KeyText::character('y'));
    EXPECT_EQ(sink.text, "# heading\nkeys y");
    recorder.restart();
    recorder.frameBegins();
    recorder.keyStepBegins();
    recorder.keyRead(KeyText::character('6'));
    recorder.frameEnds();
    recorder.finish();
    recorder.finish();
    EXPECT_EQ(sink.text, "# heading\nat 1 6\nend 1\n");
}

TEST(Recorder, HeadingNamesTheProgramItsVersionAndTheTimeAsCommentsTheRunnerSkips) {
    // 2026-12-24 11:09:42 UTC
    const std::string heading = host::recordingHeading("quorevan", 1798110582);
    EXPECT_EQ(heading,
              std::string("# recorded by quorevan ") + QUOREVAN_VERSION +
                  " on 2026-12-24 11:09:42 UTC\n# replay: quorevan-replay FILE; watch: quorevan --play FILE\n");
    const auto parsed = script::parseScript(heading + "keys y\n");
    ASSERT_TRUE(std::holds_alternative<script::Script>(parsed));
    EXPECT_EQ(std::get<script::Script>(parsed).lines.size(), 1u);
}

TEST(KeyNames, EveryKeyTextReadsBackAsItself) {
    for (int c = 0; c < 256; ++c) {
        for (const KeyText key : {KeyText::character(static_cast<char>(c)), KeyText::extended(static_cast<char>(c))}) {
            const std::string name = script::nameOfKey(key);
            EXPECT_EQ(name.find_first_of(" \t\r\n"), std::string::npos) << c;
            EXPECT_EQ(script::keyNamed(name), key) << name;
        }
    }
    EXPECT_TRUE(script::keyNamed("code256").empty());
    EXPECT_TRUE(script::keyNamed("code").empty());
    EXPECT_TRUE(script::keyNamed("scan-1").empty());
    EXPECT_TRUE(script::keyNamed("F1").empty());
}

}  // namespace
}  // namespace quorevan::host
