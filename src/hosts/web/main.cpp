// The game in a browser tab: entry points for the page (page.js), which owns the canvas, the
// audio device and the browser's events, and calls in here.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "flow/Program.hpp"
#include "hosts/common/keys/Gamepad.hpp"
#include "hosts/common/keys/PcCharacters.hpp"
#include "hosts/common/picture/Geometry.hpp"
#include "hosts/common/session/Recorder.hpp"
#include "hosts/common/session/Session.hpp"
#include "hosts/common/settings/Settings.hpp"
#include "hosts/common/sound/SpeakerFilter.hpp"
#include "hosts/script/Script.hpp"
#include "hosts/script/ScriptSource.hpp"
#include "hosts/web/Fame.hpp"
#include "hosts/web/Page.hpp"
#include "hosts/web/WebHost.hpp"
#include "hosts/web/WebKeys.hpp"

using namespace quorevan;
using namespace quorevan::web;

namespace {

// The PC's keyboard buffer held 15 keys.
constexpr std::size_t typeAheadKeys = 15;
constexpr int framesPerSecond = 20;

// The one run of this page. The page is single-threaded and calls in only while the game
// sleeps, so these are never touched by two callers at once.
struct Session {
    std::unique_ptr<WebHost> host;
    std::unique_ptr<host::SessionHost> session;
    std::unique_ptr<Program> program;
    host::StringSink recording;
    std::optional<host::Recorder> recorder;
    std::unique_ptr<script::ScriptText> script;  // to watch at the next run
    std::optional<host::Settings> settings;
    std::string answer;  // the text last handed to the page
    std::array<int, 6> layout{};
    std::int64_t holdAfterFrame = 0;  // a test's, kept for the next run too
};

Session& session() {
    static Session s;
    return s;
}

host::Settings& settings() {
    Session& s = session();
    if (!s.settings) s.settings = host::parseSettings(pageLoadSettings());
    return *s.settings;
}

// The sound as the desktop's settings say: `volume = 0..100`, `speaker = clean|pc`; a value not
// understood leaves the default.
SoundChoice soundChoice(bool device) {
    SoundChoice choice{device};
    if (const auto volume = settings().get("volume")) {
        int percent = 0;
        const char* end = volume->data() + volume->size();
        const auto [at, error] = std::from_chars(volume->data(), end, percent);
        if (error == std::errc{} && at == end && percent >= 0 && percent <= host::maxVolumePercent) {
            choice.volumePercent = percent;
        }
    }
    if (const auto speaker = settings().get("speaker")) {
        if (const auto named = host::speakerNamed(*speaker)) choice.speaker = *named;
    }
    return choice;
}

host::PadMap padMap() {
    std::vector<std::string> warnings;
    host::PadMap map = host::padMapFromSettings(settings(), warnings);
    for (const std::string& warning : warnings) emscripten_log(EM_LOG_WARN, "QUOREVAN: %s", warning.c_str());
    return map;
}

}  // namespace

extern "C" {

// Runs the program until the player leaves (the page calls it through Asyncify): the player's
// game, or the script to watch until the player takes over, recorded all along.
EMSCRIPTEN_KEEPALIVE void quorevan_run(int sound, int test) {
    Session& s = session();
    s.host = std::make_unique<WebHost>(soundChoice(sound != 0), framesPerSecond, padMap());
    s.host->test().enabled = test != 0;
    s.host->test().holdAfterFrame = s.holdAfterFrame;
    s.session = std::make_unique<host::SessionHost>(*s.host, framesPerSecond, typeAheadKeys);
    s.recording.restart();
    s.recorder.emplace(s.recording, host::recordingHeading("the quorevan web page", std::time(nullptr)));
    s.session->record(&*s.recorder);
    // Hall of fame: each game the player finishes is kept in local storage (Fame.cpp).
    s.session->onGameEnd(keepPageGames(s.recording, *s.recorder));
    s.session->onStatus([](const std::string& line) { pageStatus(line); });
    if (s.script) s.session->watch(std::move(s.script));

    std::uint64_t from = 0;
    for (;;) {
        s.program = std::make_unique<Program>(*s.session, typeAheadKeys);
        s.host->attach(s.program->machine);
        s.session->begin(*s.program, from);
        try {
            runProgram(*s.program);
            break;
        } catch (const host::WindBack& back) {
            from = back.frame;
        }
    }
    s.recorder->finish();
    s.program.reset();
}

// A script's bytes, all `length` of them (a zero byte is one of them, as for the runner): the
// runner's verdict on it, "" when it is good, else its first bad line and what is wrong.
EMSCRIPTEN_KEEPALIVE const char* quorevan_check_script(const char* bytes, int length) {
    Session& s = session();
    auto checked = script::ScriptText::check(std::string(bytes, static_cast<std::size_t>(std::max(length, 0))));
    if (const auto* error = std::get_if<script::ScriptError>(&checked)) {
        s.answer = "line " + std::to_string(error->lineNumber) + ": " + error->message;
    } else {
        s.answer.clear();
    }
    return s.answer.c_str();
}

// The script to watch at the next run, held as its bytes and read a line at a time.
EMSCRIPTEN_KEEPALIVE void quorevan_watch(const char* bytes, int length) {
    auto checked = script::ScriptText::check(std::string(bytes, static_cast<std::size_t>(std::max(length, 0))));
    if (auto* script = std::get_if<std::unique_ptr<script::ScriptText>>(&checked)) {
        session().script = std::move(*script);
    }
}

EMSCRIPTEN_KEEPALIVE int quorevan_watching() {
    return session().session && session().program && session().session->watching() ? 1 : 0;
}

// The viewer's commands while a script plays: 0 fast, 1 normal pace, 2 hold or go on, 3 take
// over, 4 wind back.
EMSCRIPTEN_KEEPALIVE void quorevan_viewer(int command) {
    host::SessionHost* viewer = session().session.get();
    if (viewer == nullptr || !viewer->watching()) return;
    switch (command) {
        case 0: viewer->setFast(true); break;
        case 1: viewer->setFast(false); break;
        case 2: viewer->toggleHold(); break;
        case 3: viewer->takeOver(); break;
        case 4: viewer->windBack(); break;
        default: break;
    }
}

// The session so far as a replay script, closed as if it ended now.
EMSCRIPTEN_KEEPALIVE const char* quorevan_recording() {
    Session& s = session();
    s.answer = s.recording.text;
    if (s.recorder) {
        // A copy closes its lines into the sink; the sink is then put back as it was.
        host::Recorder closing = *s.recorder;
        const std::size_t kept = s.recording.text.size();
        closing.finish();
        s.answer = s.recording.text;
        s.recording.text.resize(kept);
    }
    return s.answer.c_str();
}

// Where the picture goes on a canvas of the given device pixels: x, y, width, height, and the
// whole repeats across and down before the smooth stretch.
EMSCRIPTEN_KEEPALIVE const int* quorevan_layout(int width, int height) {
    const host::Rect r = host::pictureRect({width, height}, host::Scaling::sharp);
    session().layout = {r.x,
                        r.y,
                        r.width,
                        r.height,
                        host::sharpPrescale(r.width, screenWidth),
                        host::sharpPrescale(r.height, screenHeight)};
    return session().layout.data();
}

namespace {
// While a script plays, its keys are the game's; the player's come when the player takes over.
bool playerHasKeys() { return session().host && quorevan_watching() == 0; }
}  // namespace

// A key down: `text` is typed characters, or with `named` a key's name.
EMSCRIPTEN_KEEPALIVE void quorevan_key_down(int code, const char* text, int named) {
    if (!playerHasKeys()) return;
    std::optional<KeyText> key;
    if (named != 0) {
        key = namedKeyText(text);
    } else if (const auto typed = host::typedTexts(text); !typed.empty()) {
        key = typed.front();
    }
    session().host->keyDown(code, key);
}

EMSCRIPTEN_KEEPALIVE void quorevan_key_up(int code) {
    if (session().host) session().host->keyUp(code);
}

EMSCRIPTEN_KEEPALIVE void quorevan_keys_released() {
    if (session().host) session().host->keysReleased();
}

EMSCRIPTEN_KEEPALIVE void quorevan_pad_button(int pad, int button, int down) {
    if (playerHasKeys() && button >= 0 && button < host::padButtons) {
        session().host->padButton(pad, static_cast<host::PadButton>(button), down != 0);
    }
}

EMSCRIPTEN_KEEPALIVE void quorevan_pad_stick(int pad, int x, int y) {
    if (playerHasKeys()) session().host->padStick(pad, x, y);
}

EMSCRIPTEN_KEEPALIVE void quorevan_pad_gone(int pad) {
    if (session().host) session().host->padGone(pad);
}

EMSCRIPTEN_KEEPALIVE void quorevan_set_hidden(int hidden) {
    if (session().host) session().host->setHidden(hidden != 0);
}

// The volume (0..100) and speaker (1: the PC's cone) while the game runs.
EMSCRIPTEN_KEEPALIVE void quorevan_set_sound(int volumePercent, int pcSpeaker) {
    if (session().host) {
        session().host->setSound(std::clamp(volumePercent, 0, host::maxVolumePercent),
                                 pcSpeaker != 0 ? host::Speaker::pc : host::Speaker::clean);
    }
}

EMSCRIPTEN_KEEPALIVE int quorevan_test_resting() { return session().host && session().host->resting() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE const char* quorevan_setting(const char* key) {
    session().answer = settings().get(key).value_or("");
    return session().answer.c_str();
}

EMSCRIPTEN_KEEPALIVE void quorevan_set_setting(const char* key, const char* value) {
    settings().set(key, value);
    pageSaveSettings(host::formatSettings(settings()));
}

// Test hooks: what the test page checks against the runner and the desktop's renderer.
EMSCRIPTEN_KEEPALIVE double quorevan_test_frames() {
    return session().host ? static_cast<double>(session().host->frames()) : 0.0;
}

EMSCRIPTEN_KEEPALIVE double quorevan_test_clock() {
    return session().host ? static_cast<double>(session().host->lastTicks32()) : 0.0;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* quorevan_test_screen() {
    const Screen* screen = session().host ? session().host->screen() : nullptr;
    return screen != nullptr ? screen->pixels().data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE void quorevan_test_hold_after(double frame) {
    Session& s = session();
    s.holdAfterFrame = static_cast<std::int64_t>(frame);
    if (s.host) s.host->test().holdAfterFrame = s.holdAfterFrame;
}

EMSCRIPTEN_KEEPALIVE int quorevan_test_holding() { return session().host && session().host->test().holding ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void quorevan_test_release() {
    if (session().host) session().host->test().holding = false;
}

EMSCRIPTEN_KEEPALIVE double quorevan_test_keys_typed() {
    return session().host ? static_cast<double>(session().host->test().keysTyped) : 0.0;
}

EMSCRIPTEN_KEEPALIVE const std::int16_t* quorevan_test_samples() {
    return session().host ? session().host->test().samples.data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE int quorevan_test_sample_count() {
    return session().host ? static_cast<int>(session().host->test().samples.size()) : 0;
}

// The tones as text, one `START FREQ DUR` or `stop AT` a line, as the runner's tone log has them.
EMSCRIPTEN_KEEPALIVE const char* quorevan_test_tones() {
    Session& s = session();
    s.answer.clear();
    if (!s.host) return s.answer.c_str();
    for (const TestRecord::Tone& t : s.host->test().tones) {
        if (t.durationTicks32 < 0) {
            s.answer += "stop " + std::to_string(t.startTicks32) + "\n";
        } else {
            s.answer += std::to_string(t.startTicks32) + " " + std::to_string(t.frequencyHz) + " " +
                        std::to_string(t.durationTicks32) + "\n";
        }
    }
    return s.answer.c_str();
}

}  // extern "C"
