// The game in a browser tab: entry points for the page (page.js), which owns the canvas, the
// audio device and the browser's events, and calls in here.
#include <emscripten.h>

#include <array>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "flow/Program.hpp"
#include "hosts/common/keys/Gamepad.hpp"
#include "hosts/common/keys/PcCharacters.hpp"
#include "hosts/common/menu/MenuLayer.hpp"
#include "hosts/common/picture/Geometry.hpp"
#include "hosts/common/session/Recorder.hpp"
#include "hosts/common/session/Session.hpp"
#include "hosts/common/settings/Choices.hpp"
#include "hosts/script/Script.hpp"
#include "hosts/script/ScriptSource.hpp"
#include "hosts/web/Fame.hpp"
#include "hosts/web/Page.hpp"
#include "hosts/web/TestTap.hpp"
#include "hosts/web/WebHost.hpp"
#include "hosts/web/WebKeys.hpp"

using namespace quorevan;
using namespace quorevan::web;

namespace {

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
    bool storageKeeps = true;  // the last write went into the page's storage
    std::optional<host::Choices> choices;
    std::string answer;  // the text last handed to the page
    std::array<int, 6> layout{};
    std::unique_ptr<host::PortLayer> watching;
    std::unique_ptr<host::MenuLayer> menu;
};

// While a script plays, its keys are the game's; the player's come when the player takes over.
// (The page sends the viewer's keys on their own, quorevan_viewer.)
class WatchingKeys final : public host::PortLayer {
public:
    explicit WatchingKeys(const host::SessionHost& session) : session_(session) {}
    bool keepsKeys() const override { return session_.watching(); }

private:
    const host::SessionHost& session_;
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

// The player's choices, read once from the settings the page keeps.
host::Choices& choices() {
    Session& s = session();
    if (!s.choices) {
        s.choices.emplace();
        const host::ChoicesRead read = host::readChoices(settings(), {}, *s.choices);
        if (read.notUnderstood) emscripten_log(EM_LOG_WARN, "QUOREVAN: %s", read.notUnderstood->c_str());
        for (const std::string& line : read.padLines) emscripten_log(EM_LOG_WARN, "QUOREVAN: %s", line.c_str());
        for (const std::string& line : read.keyLines) emscripten_log(EM_LOG_WARN, "QUOREVAN: %s", line.c_str());
    }
    return *s.choices;
}

// A change is made to the settings as the page's storage holds them now, so another tab's
// choices stay; while the storage keeps nothing (off, full), to this page's own.
void changeSettings(const std::function<void(host::Settings&)>& change) {
    Session& s = session();
    host::Settings now = s.storageKeeps ? host::parseSettings(pageLoadSettings()) : settings();
    change(now);
    now = host::documentedSettings(now);
    settings() = now;
    const std::string text = host::formatSettings(now);
    // What would not be read back whole is not written.
    if (text.size() <= host::mostSettingsBytes) s.storageKeeps = pageSaveSettings(text);
}

// Keeps a choice in the settings in local storage, and plays by it from the next sample.
void keepChoice(std::string_view key, std::string_view value) {
    changeSettings([&](host::Settings& now) { host::setChoiceLine(now, key, value); });
    const host::Choices& c = choices();
    if (session().host) session().host->setSound(c.volume, c.speaker);
}

// A choice made in the port's menu: the same path as the page's own controls, then the page
// shows it (and sounds a volume or speaker change, since the game's sound stands still).
void menuChoice(host::MenuChoice choice, const host::MenuChoices& made) {
    host::Choices& c = choices();
    std::string_view key;
    switch (choice) {
        case host::MenuChoice::volume:
            key = "volume";
            c.volume = made.volume;
            break;
        case host::MenuChoice::mute:
            key = "mute";
            c.mute = made.mute;
            break;
        case host::MenuChoice::speaker:
            key = "speaker";
            c.speaker = made.speaker;
            break;
        case host::MenuChoice::scaling:
            key = "scaling";
            c.scaling = made.scaling;
            break;
        case host::MenuChoice::fullscreen:
            key = "fullscreen";
            c.fullscreen = made.fullscreen;
            break;
    }
    keepChoice(key, host::choiceText(c, key));
    pageChoiceMade(std::string(key), host::choiceText(c, key));
}

void menuBindings(const host::KeyBindings& bindings) {
    choices().keys = bindings;
    changeSettings([&](host::Settings& now) { host::storeKeyBindings(bindings, now); });
}

}  // namespace

extern "C" {

// Runs the program until the player leaves (the page calls it through Asyncify): the player's
// game, or the script to watch until the player takes over, recorded all along.
EMSCRIPTEN_KEEPALIVE void quorevan_run(int sound, int test) {
    Session& s = session();
    const host::Choices& c = choices();
    s.host = std::make_unique<WebHost>(c, sound != 0);
    s.session = std::make_unique<host::SessionHost>(s.host->live(), c.framesPerSecond);
    s.watching = std::make_unique<WatchingKeys>(*s.session);
    // The port's menu first: Esc, F1, Pause and Ctrl+Q on every screen, a watched script's too.
    host::MenuLayer::Hooks hooks;
    hooks.choice = &menuChoice;
    hooks.keys = &menuBindings;
    s.menu = std::make_unique<host::MenuLayer>(s.host->live(),
                                               host::MenuChoices{c.volume, c.mute, c.speaker, c.scaling, c.fullscreen},
                                               c.keys, std::move(hooks));
    host::SessionHost* watched = s.session.get();
    s.menu->watchingWhen([watched] { return watched->watching(); });
    s.host->live().addPort(*s.menu);
    s.host->live().addPort(*s.watching);
    if (test != 0) {
        testTap().begin(&s.host->live());
        s.host->live().observe(&testTap());
    }
    s.recording.restart();
    s.recorder.emplace(s.recording, host::recordingHeading("the quorevan web page", std::time(nullptr)));
    s.session->record(&*s.recorder);
    // Hall of fame: each game the player finishes is kept in local storage (Fame.cpp).
    s.session->onGameEnd(keepPageGames(s.recording, *s.recorder));
    s.session->onStatus([](const std::string& line) { pageStatus(line); });
    if (s.script) s.session->watch(std::move(s.script));

    host::playSession(*s.session, s.program,
                      [&](Program& started, std::uint64_t) { s.host->live().attach(started.machine); });
    s.recorder->finish();
    testTap().begin(nullptr);
    s.program.reset();
    s.host->live().removePort(*s.menu);
    s.menu.reset();
    s.session.reset();
    s.host.reset();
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

// A key down: `text` is typed characters, or with `named` a key's name; `ctrl` held with it.
EMSCRIPTEN_KEEPALIVE void quorevan_key_down(int code, const char* text, int named, int ctrl) {
    if (!session().host) return;
    std::optional<KeyText> key;
    if (named != 0) {
        key = namedKeyText(text);
    } else if (const auto typed = host::typedTexts(text); !typed.empty()) {
        key = typed.front();
    }
    host::KeyPress press{host::portKeyName(key, text), key, ctrl != 0};
    // A letter with Ctrl types nothing of its own: the port goes by the letter (Ctrl+Q).
    if (press.ctrl && key && key->length == 1) press.text.reset();
    session().host->live().keyDown(code, press);
}

EMSCRIPTEN_KEEPALIVE void quorevan_key_up(int code) {
    if (session().host) session().host->live().keyUp(code);
}

// The page has the keyboard (1) or lost it (0): keys held are up, and the game may pause.
EMSCRIPTEN_KEEPALIVE void quorevan_focus(int focused) {
    if (session().host) session().host->live().setFocused(focused != 0);
}

EMSCRIPTEN_KEEPALIVE void quorevan_pad_button(int pad, int button, int down) {
    if (session().host && button >= 0 && button < host::padButtons) {
        session().host->padButton(pad, static_cast<host::PadButton>(button), down != 0);
    }
}

EMSCRIPTEN_KEEPALIVE void quorevan_pad_stick(int pad, int x, int y) {
    if (session().host) session().host->padStick(pad, x, y);
}

EMSCRIPTEN_KEEPALIVE void quorevan_pad_gone(int pad) {
    if (session().host) session().host->padGone(pad);
}

EMSCRIPTEN_KEEPALIVE void quorevan_set_hidden(int hidden) {
    if (session().host) session().host->live().setHidden(hidden != 0);
}

// A choice as the settings file would hold it, its default where the player made none: "" for
// a key of no choice.
EMSCRIPTEN_KEEPALIVE const char* quorevan_choice(const char* key) {
    session().answer = host::choiceText(choices(), key);
    return session().answer.c_str();
}

// Makes a choice (the volume, the speaker by name, mute, ...) and keeps it in the settings; the
// sound takes it from the next sample. 0 when the key or the value is none the file could hold.
EMSCRIPTEN_KEEPALIVE int quorevan_set_choice(const char* key, const char* value) {
    host::Choices& c = choices();
    if (!host::setChoiceText(c, key, value)) return 0;
    keepChoice(key, value);
    if (Session& s = session(); s.menu)
        s.menu->menu().setChoices({c.volume, c.mute, c.speaker, c.scaling, c.fullscreen});
    return 1;
}

// A tap on the picture at the game's pixel (x, y): while the port's menu is up it chooses the
// row tapped (1); otherwise it is not the menu's (0).
EMSCRIPTEN_KEEPALIVE int quorevan_menu_tap(int x, int y) {
    Session& s = session();
    if (!s.menu || !s.menu->menu().tap(x, y)) return 0;
    s.menu->after();
    return 1;
}

// What the port's menu shows: "" for nothing, else paused, main, keys, help or hall (for tests).
EMSCRIPTEN_KEEPALIVE const char* quorevan_menu_page() {
    Session& s = session();
    static constexpr const char* names[] = {"paused", "main", "keys", "help", "hall"};
    const auto page = s.menu ? s.menu->menu().page() : std::nullopt;
    s.answer = page ? names[static_cast<int>(*page)] : "";
    return s.answer.c_str();
}

}  // extern "C"
