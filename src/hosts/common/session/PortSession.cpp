/*
 * Ties a player's session to a front end: the session host drives the game and the recorder, menu
 * choices go to the devices and the settings, and finished games go to the hall. Picking a hall
 * entry plays nothing by itself: it leaves a checked script with a layer that then requests the
 * end of the run. run() sees the script once the session has ended, finishes the recording, makes
 * a fresh recorder and plays the script as the next session.
 */
#include "hosts/common/session/PortSession.hpp"

#include <ctime>
#include <variant>

#include "flow/Program.hpp"
#include "hosts/common/session/KeepGames.hpp"
#include "hosts/script/KeyNames.hpp"
#include "hosts/script/ScriptSource.hpp"

namespace quorevan::host {

namespace {

// A row's detail as the hall's page shows it below the list: in capitals, in its 36 columns.
std::string shownDetail(std::string_view detail) {
    std::string text;
    for (std::size_t i = 0; i < detail.size(); ++i) {
        const char c = detail[i];
        // Only a comma with a space after it goes: "a, b" becomes "A B", while "1,000" and a comma
        // at the end stay.
        if (c == ',' && i + 1 < detail.size() && detail[i + 1] == ' ') continue;
        text += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return text;
}

}  // namespace

// Ends the run when the player picked a kept game to watch: the session then plays it.
class PortSession::WatchNext final : public PortLayer {
public:
    bool quitRequested() const override { return script != nullptr; }
    std::unique_ptr<script::ScriptSource> script;
    std::uint64_t game = 1;
};

// The hooks are made before notices_ and watchNext_ exist. They capture just this, so none may be
// called until the constructor is done.
PortSession::PortSession(LiveHost& live, const Choices& choices, PortDevices& devices, fame::Hall& hall,
                         SettingsKeeper& keeper, Setup setup)
    : live_(live),
      devices_(devices),
      hall_(hall),
      keeper_(keeper),
      recordedBy_(setup.recordedBy),
      session_(live, choices.framesPerSecond),
      menu_(live, choices, menuHooks()),
      viewer_(session_),
      notices_(live),
      watchNext_(std::make_unique<WatchNext>()) {
    // The recorder keeps a reference to its sink, so the tee has to be there first.
    if (setup.record != nullptr) tee_ = std::make_unique<TeeSink>(recording_, *setup.record);
    recorder_.emplace(tee_ ? static_cast<RecordingSink&>(*tee_) : recording_,
                      recordingHeading(recordedBy_, std::time(nullptr)));
    session_.record(&*recorder_);
    session_.onStatus([this](const std::string& line) { devices_.status(line); });
    // The recorder is made afresh in its place for a kept game watched: the hook's hold on it stays.
    session_.onGameEnd(keepFinishedGames(
        recording_, *recorder_,
        [this](const fame::FinishedGame& game, std::string_view text, std::int64_t now) {
            return hall_.keep(game, text, now);
        },
        [this](const fame::Kept& kept) { told(kept); }));
    menu_.watchingWhen([this] { return session_.watching(); });
    // A kept game watched to its end offers the menu: RESUME plays on from its game-over screen.
    session_.onScriptSpent([this] {
        // Scripts that were not picked from the hall end without the menu. Clearing the flag opens
        // it once for each kept game.
        if (!watchingKept_) return;
        watchingKept_ = false;
        menu_.menu().openMenu(menu_.screen());
    });
    menu_.menu().setHallOfFame([this] { return hallLines(); });
    live_.addPort(menu_);
}

MenuLayer::Hooks PortSession::menuHooks() {
    MenuLayer::Hooks hooks;
    hooks.choice = [this](std::string_view key, const Choices& now) { applyChoice(key, now, true); };
    hooks.keys = [this](const KeyBindings& bindings) {
        keeper_.bindingsChanged(bindings);
        if (auto error = keeper_.takeError()) devices_.warn(*error);
    };
    hooks.watch = [this](int entry) { watchEntry(entry); };
    hooks.pad = [this](PadScreen screen, PadButton button, const PadMap& map) {
        const auto key = map.keyFor(screen, button);
        keeper_.choiceChanged("pad." + std::string(padScreenName(screen)) + "." + std::string(padButtonName(button)),
                              key ? script::nameOfKey(*key) : "none");
        if (auto error = keeper_.takeError()) devices_.warn(*error);
    };
    return hooks;
}

PortSession::~PortSession() {
    live_.removePort(*watchNext_);
    live_.removePort(notices_);
    live_.removePort(viewer_);
    for (PortLayer* layer : layers_) live_.removePort(*layer);
    live_.removePort(menu_);
}

void PortSession::addLayer(PortLayer& layer) {
    layers_.push_back(&layer);
    live_.addPort(layer);
}

// recording_ gets the text with or without a tee. After finish(), closing() is empty, so the
// ending is not added twice.
std::string PortSession::recordingNow() const { return recording_.text + recorder_->closing(); }

void PortSession::applyChoice(std::string_view key, const Choices& c, bool preview) {
    const ChoiceEntry* entry = choiceWithKey(key);
    if (entry == nullptr) return;
    // Changing mute sounds no preview tone, and a choice for the next run touches no device now:
    // it is only saved and reported.
    switch (entry->use) {
        case ChoiceUse::sound: devices_.setSound(c.volume, c.mute, c.speaker, preview && key != "mute"); break;
        case ChoiceUse::picture: devices_.setPicture(c.scaling, c.fullscreen); break;
        case ChoiceUse::nextRun: break;
    }
    const std::string value = choiceText(c, key);
    keeper_.choiceChanged(key, value);
    devices_.choiceMade(key, value);
    if (auto error = keeper_.takeError()) devices_.warn(*error);
}

bool PortSession::setChoice(std::string_view key, std::string_view value) {
    // The change is tried on a copy, so a refused key or value leaves the menu's choices as they
    // were.
    Choices c = choices();
    if (!setChoiceText(c, key, value)) return false;
    menu_.menu().setChoices(c);
    applyChoice(key, c, false);
    return true;
}

std::vector<MenuHallLine> PortSession::hallLines() {
    std::vector<MenuHallLine> lines;
    // Both lists are rebuilt in step with the lines returned, because watchEntry gets only a row
    // number and looks up the recording and the game with it.
    hallRecordings_.clear();
    hallGames_.clear();
    const fame::Reading reading = hall_.read();
    if (reading.warning) {
        // The page says why it lists nothing; the devices hear it, in full, once a session.
        menu_.menu().hallOfFameTrouble(*reading.warning);
        notice(*reading.warning);
        // insert().second is true only for a warning not seen before; the notice above is shown at
        // every reading.
        if (hallTold_.insert(*reading.warning).second) devices_.warn(*reading.warning);
    }
    for (const fame::Row& row : fame::rows(reading.index)) {
        lines.push_back({row.line, shownDetail(row.detail)});
        hallRecordings_.push_back(row.recording);
        // Ranks count from 1: the row of rank 1 belongs to entries[0].
        hallGames_.push_back(reading.index.entries[row.rank - 1].game);
    }
    return lines;
}

void PortSession::watchEntry(int entry) {
    if (entry < 0 || static_cast<std::size_t>(entry) >= hallRecordings_.size()) return;
    const auto at = static_cast<std::size_t>(entry);
    const fame::Storage::Text text = hall_.recording(hallRecordings_[at]);
    if (text.error || text.missing) {
        notice("cannot read that game: " + text.error.value_or("it is gone"));
        return;
    }
    // The whole script is checked before anything is left for run(), so a bad one costs a notice
    // and the present session plays on.
    auto checked = script::ScriptText::check(text.text);
    if (auto* error = std::get_if<script::ScriptError>(&checked)) {
        notice("cannot watch that game: line " + std::to_string(error->lineNumber) + ": " + error->message);
        return;
    }
    watchNext_->script = std::move(std::get<std::unique_ptr<script::ScriptText>>(checked));
    watchNext_->game = hallGames_[at];
}

void PortSession::told(const fame::Kept& kept) {
    // Rank 0 means no place in the list and shows no notice; the devices hear of the game either
    // way.
    if (kept.rank != 0) notice("new entry: number " + std::to_string(kept.rank));
    devices_.kept(kept);
}

void PortSession::padButton(int pad, PadButton button, bool down) {
    PortMenu& menu = menu_.menu();
    // The menu hears the button first and returns the changes that are left for the game. Each of
    // those becomes keys by this pad's state, the screen and the chosen map.
    for (const PortMenu::PadChange& change :
         menu.padButton(pad, button, down, live_.runNanoseconds(), menu_.screen())) {
        live_.padKeys(LiveHost::padSource(pad), pads_[pad].button(change.button, change.down, live_.padScreen(),
                                                                  menu.padMap(menu.choices().padMap)));
    }
    menu_.after();
}

void PortSession::padStick(int pad, int x, int y) {
    // The stick's position is not offered to the menu here; it turns into keys directly, by the
    // same map as the buttons.
    live_.padKeys(LiveHost::padSource(pad),
                  pads_[pad].stick(x, y, live_.padScreen(), menu_.menu().padMap(menu_.menu().choices().padMap)));
    menu_.after();
}

void PortSession::padGone(int pad) {
    pads_.erase(pad);
    menu_.menu().padGone(pad);
    live_.padGone(LiveHost::padSource(pad));
}

void PortSession::run() {
    live_.addPort(viewer_);
    live_.addPort(notices_);
    live_.addPort(*watchNext_);
    for (;;) {
        // This runs for each fresh program, so after a wind-back live_ is attached to the new
        // machine too.
        playSession(session_, program_, [this](Program& started, std::uint64_t) { live_.attach(started.machine); });
        // The player's own session ends whole (a file recording gets its last line) before a
        // kept game is watched; what is played from there is recorded afresh, for the hall.
        recorder_->finish();
        if (!watchNext_->script) break;
        // The session's begin() restarts the recorder when a program ran before. Through the tee
        // that would also start the player's own recording over, so the tee goes and only
        // recording_ is used again. The old recorder still refers to the tee here, but after
        // finish() it writes nothing more.
        tee_.reset();
        recording_.restart();
        recorder_.emplace(recording_, recordingHeading(recordedBy_, std::time(nullptr)));
        session_.record(&*recorder_);
        // Moving the script out makes quitRequested() false again before the next program starts.
        session_.watch(std::move(watchNext_->script));
        session_.watchFromGame(watchNext_->game);
        watchingKept_ = true;
        watchNext_->script.reset();
    }
}

}  // namespace quorevan::host
