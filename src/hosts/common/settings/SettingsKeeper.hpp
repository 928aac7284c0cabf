#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/common/keys/KeyBindings.hpp"
#include "hosts/common/picture/Geometry.hpp"
#include "hosts/common/settings/Settings.hpp"

namespace quorevan::host {

// Where the settings go: a file on the desktop, local storage on the page.
class SettingsSink {
public:
    // `change` made to the settings as they are kept now (another window's choices and the
    // player's own edits stay), and put in place; `kept` gets what is kept once written. The
    // error's one line, or nothing.
    virtual std::optional<std::string> update(const std::function<void(Settings&)>& change, Settings& kept) = 0;

protected:
    ~SettingsSink() = default;
};

// Keeps the settings in step with what the player changes while playing: a choice at once, the
// window's size once a resize has come to rest (not at every step of a drag). Each write
// describes every choice the settings may hold (documentedSettings).
class SettingsKeeper {
public:
    // How long a window size must stay before it is written.
    static constexpr std::int64_t resizeRestNanoseconds = 500'000'000;

    // With no sink, nothing is ever written.
    SettingsKeeper(Settings settings, SettingsSink* sink) : settings_(std::move(settings)), sink_(sink) {}

    // The size the window opened at: the window manager's word that it has it is no change.
    void windowOpened(Size size) { current_ = size; }
    void fullscreenChanged(bool fullscreen);
    // A choice the player made, by its settings key: written at once.
    void choiceChanged(std::string_view key, std::string_view value);
    // The key bindings the player made in the menu: their `key.*` lines written at once.
    void bindingsChanged(const KeyBindings& bindings);
    // The window's size in the desktop's units; sizes while fullscreen are not the player's.
    void windowResized(Size size, bool fullscreen, std::int64_t atNanoseconds);
    // The window left fullscreen to a size of the window manager's: the one the player had
    // stands, and this one is not kept.
    void fullscreenLeft(Size size) { current_ = size; }
    // Writes a resize once it has rested; call it now and then.
    void writeIfDue(std::int64_t nowNanoseconds);
    // Writes what is still pending (at the end of the run).
    void writePending();

    const Settings& settings() const { return settings_; }
    // The last write's trouble, once: the caller tells the player.
    std::optional<std::string> takeError();

private:
    void write(const std::function<void(Settings&)>& change);

    Settings settings_;
    SettingsSink* sink_;
    std::optional<Size> current_;
    std::optional<Size> pendingSize_;
    std::int64_t resizedAt_ = 0;
    std::optional<std::string> error_;
    bool errorTold_ = false;
};

}  // namespace quorevan::host
