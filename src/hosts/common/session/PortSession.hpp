#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/fame/Keeper.hpp"
#include "hosts/common/keys/Gamepad.hpp"
#include "hosts/common/live/LiveHost.hpp"
#include "hosts/common/menu/MenuLayer.hpp"
#include "hosts/common/menu/Notices.hpp"
#include "hosts/common/session/Recorder.hpp"
#include "hosts/common/session/Session.hpp"
#include "hosts/common/session/ViewerKeys.hpp"
#include "hosts/common/settings/Choices.hpp"
#include "hosts/common/settings/SettingsKeeper.hpp"

namespace quorevan {
struct Program;
}

namespace quorevan::host {

// What a front end's devices do when the player changes a choice while playing.
class PortDevices {
public:
    // The sound from now on; `preview` sounds a short tone outside the game's sound (which may
    // stand still under the menu), so a new volume or speaker is heard as it is chosen. Muted is
    // a volume of zero on a device that stays open.
    virtual void setSound(int volumePercent, bool mute, Speaker speaker, bool preview) = 0;
    virtual void setPicture(Scaling scaling, bool fullscreen) = 0;
    // Any choice changed, as the settings hold it (the page shows it on its own controls).
    virtual void choiceMade(std::string_view /*key*/, std::string_view /*value*/) {}
    // The line while a script is watched ("" when none).
    virtual void status(const std::string& /*line*/) {}
    // Something the player should know that stays (the standard error, the page's console).
    virtual void warn(const std::string& line) = 0;
    // A finished game went to the hall of fame: its warning, if any, is the player's (the page
    // tells its own hall, and a warning once).
    virtual void kept(const fame::Kept& kept) {
        if (kept.warning) warn(*kept.warning);
    }

protected:
    ~PortDevices() = default;
};

// The port's session around the game, the same on every front end: the session host (a watched
// script, fast play, winding back), the recording, the menu with the player's choices, the
// viewer's keys, the notices over the picture, the gamepads through the menu, the hall of fame
// and the settings kept. A front end hands it its devices, its hall's storage, its settings'
// sink and its own extra layers, and runs it.
class PortSession {
public:
    struct Setup {
        std::string_view recordedBy;      // the recording's heading: which program made it
        RecordingSink* record = nullptr;  // the player's own recording as well (a file), if any
    };

    PortSession(LiveHost& live, const Choices& choices, PortDevices& devices, fame::Hall& hall, SettingsKeeper& keeper,
                Setup setup);
    ~PortSession();
    PortSession(const PortSession&) = delete;
    PortSession& operator=(const PortSession&) = delete;

    SessionHost& session() { return session_; }
    const SessionHost& session() const { return session_; }
    MenuLayer& menu() { return menu_; }
    const Choices& choices() const { return menu_.menu().choices(); }
    Recorder& recorder() { return *recorder_; }
    // The session so far as the hall of fame keeps it.
    const StringSink& recording() const { return recording_; }
    // The session so far as a replay script, closed as if it ended now.
    std::string recordingNow() const;
    // The program running now; null between programs.
    Program* program() { return program_.get(); }

    // A line over the picture for a few seconds.
    void notice(std::string_view line) { notices_.show(line); }
    const Notices& notices() const { return notices_; }
    // A choice made outside the menu (F11, the page's own controls), by its settings key:
    // applied, kept and shown in the menu; false when the key or the value is none it knows.
    bool setChoice(std::string_view key, std::string_view value);
    // The front end's own layers (window keys, screenshots), heard after the menu and before the
    // viewer; added before run.
    void addLayer(PortLayer& layer);

    // A gamepad's buttons and left stick, pads told apart by `pad`: through the menu (Guide or
    // Start held opens it, and while it is up the pad moves in it) to the keys they type.
    void padButton(int pad, PadButton button, bool down);
    void padStick(int pad, int x, int y);
    void padGone(int pad);

    // Plays until the player leaves (a fresh program at every wind-back), then closes the
    // recording.
    void run();

private:
    class WatchNext;
    MenuLayer::Hooks menuHooks();
    void applyChoice(std::string_view key, const Choices& choices, bool preview);
    std::vector<MenuHallLine> hallLines();
    void watchEntry(int entry);
    void told(const fame::Kept& kept);

    LiveHost& live_;
    PortDevices& devices_;
    fame::Hall& hall_;
    SettingsKeeper& keeper_;
    std::string recordedBy_;
    SessionHost session_;
    StringSink recording_;
    std::unique_ptr<TeeSink> tee_;
    std::optional<Recorder> recorder_;
    MenuLayer menu_;
    ViewerKeys viewer_;
    Notices notices_;
    std::unique_ptr<WatchNext> watchNext_;
    std::vector<PortLayer*> layers_;
    std::unique_ptr<Program> program_;
    std::map<int, Gamepad> pads_;
    // The hall's page as last opened: each row's recording and its game in it.
    std::vector<std::string> hallRecordings_;
    std::vector<std::uint64_t> hallGames_;
    // Why the hall could not be read, each told to the devices once a session.
    std::set<std::string> hallTold_;
    bool watchingKept_ = false;
};

}  // namespace quorevan::host
