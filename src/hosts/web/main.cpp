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
#include "hosts/common/picture/Geometry.hpp"
#include "hosts/common/session/PortSession.hpp"
#include "hosts/common/settings/Choices.hpp"
#include "hosts/common/settings/SettingsKeeper.hpp"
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

// The settings as the keeper's sink: the page's local storage.
class PageSettings final : public host::SettingsSink {
public:
    // Made to the settings as the page's storage holds them now, so another tab's choices stay;
    // while the storage keeps nothing (off, full), to this page's own.
    std::optional<std::string> update(const std::function<void(host::Settings&)>& change,
                                      host::Settings& kept) override {
        host::Settings now = storageKeeps_ ? host::parseSettings(pageLoadSettings()) : kept;
        change(now);
        kept = now;
        const std::string text = host::formatSettings(now);
        // What would not be read back whole is not written.
        if (text.size() <= host::mostSettingsBytes) storageKeeps_ = pageSaveSettings(text);
        return std::nullopt;
    }

private:
    bool storageKeeps_ = true;  // the last write went into the page's storage
};

// The page's devices as the session asks them: the sound rendered here, and the page's own
// controls, which show every choice (and play a short tone at a new volume or speaker).
class PageDevices final : public host::PortDevices {
public:
    void setSound(int volumePercent, bool mute, host::Speaker speaker, bool) override;
    // The page draws the picture by the scaling and goes fullscreen itself, told by choiceMade.
    void setPicture(host::Scaling, bool) override {}
    void choiceMade(std::string_view key, std::string_view value) override;
    void status(const std::string& line) override { pageStatus(line); }
    void warn(const std::string& line) override { emscripten_log(EM_LOG_WARN, "QUOREVAN: %s", line.c_str()); }
    void kept(const fame::Kept& kept) override { tellPageKept(kept); }
    // A choice the page's own controls made: the page shows it already.
    bool fromPage = false;
};

// The one run of this page. The page is single-threaded and calls in only while the game
// sleeps, so these are never touched by two callers at once.
struct Session {
    std::unique_ptr<WebHost> host;
    std::unique_ptr<host::PortSession> port;
    std::unique_ptr<script::ScriptText> script;  // to watch at the next run
    std::optional<host::Choices> choices;        // between runs; the session's during one
    PageSettings sink;
    std::optional<host::SettingsKeeper> keeper;
    PageDevices devices;
    PageHall hall;
    std::string lastRecording;  // the session's, once it ended
    std::string answer;         // the text last handed to the page
    std::array<int, 6> layout{};
};

Session& session() {
    static Session s;
    return s;
}

host::SettingsKeeper& keeper() {
    Session& s = session();
    if (!s.keeper) s.keeper.emplace(host::parseSettings(pageLoadSettings()), &s.sink);
    return *s.keeper;
}

// The player's choices, read once from the settings the page keeps; the running session's.
const host::Choices& choices() {
    Session& s = session();
    if (s.port) return s.port->choices();
    if (!s.choices) {
        s.choices.emplace();
        const host::ChoicesRead read = host::readChoices(keeper().settings(), {}, *s.choices);
        if (read.notUnderstood) s.devices.warn(*read.notUnderstood);
        for (const std::string& line : read.padLines) s.devices.warn(line);
        for (const std::string& line : read.keyLines) s.devices.warn(line);
    }
    return *s.choices;
}

void PageDevices::setSound(int volumePercent, bool mute, host::Speaker speaker, bool) {
    if (session().host) session().host->setSound(mute ? 0 : volumePercent, speaker);
}

void PageDevices::choiceMade(std::string_view key, std::string_view value) {
    if (!fromPage) pageChoiceMade(std::string(key), std::string(value));
}

}  // namespace

extern "C" {

// Runs the program until the player leaves (the page calls it through Asyncify): the player's
// game, or the script to watch until the player takes over, recorded all along: the port's
// session, as in the window.
EMSCRIPTEN_KEEPALIVE void quorevan_run(int sound, int test) {
    Session& s = session();
    const host::Choices c = choices();
    s.host = std::make_unique<WebHost>(c, sound != 0);
    if (test != 0) {
        testTap().begin(&s.host->live());
        s.host->live().observe(&testTap());
    }
    s.port = std::make_unique<host::PortSession>(s.host->live(), c, s.devices, s.hall, keeper(),
                                                 host::PortSession::Setup{"the quorevan web page"});
    if (s.script) s.port->session().watch(std::move(s.script));
    s.port->run();
    s.lastRecording = s.port->recording().text;
    s.choices = s.port->choices();
    testTap().begin(nullptr);
    s.port.reset();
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
    host::PortSession* port = session().port.get();
    return port != nullptr && port->program() != nullptr && port->session().watching() ? 1 : 0;
}

// The session so far as a replay script, closed as if it ended now.
EMSCRIPTEN_KEEPALIVE const char* quorevan_recording() {
    Session& s = session();
    s.answer = s.port ? s.port->recordingNow() : s.lastRecording;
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
    if (session().port && button >= 0 && button < host::padButtons) {
        session().port->padButton(pad, static_cast<host::PadButton>(button), down != 0);
    }
}

EMSCRIPTEN_KEEPALIVE void quorevan_pad_stick(int pad, int x, int y) {
    if (session().port) session().port->padStick(pad, x, y);
}

EMSCRIPTEN_KEEPALIVE void quorevan_pad_gone(int pad) {
    if (session().port) session().port->padGone(pad);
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
    Session& s = session();
    if (s.port) {
        s.devices.fromPage = true;
        const bool made = s.port->setChoice(key, value);
        s.devices.fromPage = false;
        return made ? 1 : 0;
    }
    choices();
    if (!host::setChoiceText(*s.choices, key, value)) return 0;
    keeper().choiceChanged(key, value);
    return 1;
}

// A tap on the picture at the game's pixel (x, y): while the port's menu is up it chooses the
// row tapped (1); otherwise it is not the menu's (0).
EMSCRIPTEN_KEEPALIVE int quorevan_menu_tap(int x, int y) {
    Session& s = session();
    if (!s.port || !s.port->menu().menu().tap(x, y)) return 0;
    s.port->menu().after();
    return 1;
}

// What the port's menu shows: "" for nothing, else paused, main, keys, help or hall (for tests).
EMSCRIPTEN_KEEPALIVE const char* quorevan_menu_page() {
    Session& s = session();
    static constexpr const char* names[] = {"paused", "main", "keys", "help", "hall"};
    const auto page = s.port ? s.port->menu().menu().page() : std::nullopt;
    s.answer = page ? names[static_cast<int>(*page)] : "";
    return s.answer.c_str();
}

// The rows of the menu's hall of fame as its page last opened, a line each (for tests).
EMSCRIPTEN_KEEPALIVE const char* quorevan_menu_hall() {
    Session& s = session();
    s.answer.clear();
    if (s.port) {
        for (const host::MenuHallLine& row : s.port->menu().menu().hall()) s.answer += row.line + "\n";
    }
    return s.answer.c_str();
}

// The main page's line chosen (for tests).
EMSCRIPTEN_KEEPALIVE const char* quorevan_menu_item() {
    Session& s = session();
    s.answer = s.port ? std::string(s.port->menu().menu().item()) : "";
    return s.answer.c_str();
}

}  // extern "C"
