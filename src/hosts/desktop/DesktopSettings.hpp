#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/common/keys/KeyBindings.hpp"
#include "hosts/common/picture/Geometry.hpp"
#include "hosts/common/settings/Settings.hpp"

namespace quorevan::desktop {

// Keeps the settings file in step with what the player changes while playing: fullscreen at
// once, the window's size once a resize has come to rest (not at every step of a drag). Each
// write describes every choice the file may hold (documentedSettings).
class SettingsKeeper {
public:
    // How long a window size must stay before it is written.
    static constexpr std::int64_t resizeRestNanoseconds = 500'000'000;

    // No path, or a file that could not be read: nothing is ever written.
    SettingsKeeper(std::optional<std::filesystem::path> path, host::SettingsFile file);

    // The size the window opened at: the window manager's word that it has it is no change.
    void windowOpened(host::Size size) { current_ = size; }
    void fullscreenChanged(bool fullscreen);
    // A choice the player made in the menu, by its settings key: written at once.
    void choiceChanged(std::string_view key, std::string_view value);
    // The key bindings the player made in the menu: their `key.*` lines written at once.
    void bindingsChanged(const host::KeyBindings& bindings);
    // The window's size in the desktop's units; sizes while fullscreen are not the player's.
    void windowResized(host::Size size, bool fullscreen, std::int64_t atNanoseconds);
    // Writes a resize once it has rested; call it now and then.
    void writeIfDue(std::int64_t nowNanoseconds);
    // Writes what is still pending (at the end of the run).
    void writePending();

    const host::Settings& settings() const { return file_.settings; }
    // The last write's trouble, once: the caller tells the player.
    std::optional<std::string> takeError();

private:
    void write(const std::function<void(host::Settings&)>& change);

    std::optional<std::filesystem::path> path_;
    host::SettingsFile file_;
    std::optional<host::Size> current_;
    std::optional<host::Size> pendingSize_;
    std::int64_t resizedAt_ = 0;
    std::optional<std::string> error_;
    bool errorTold_ = false;
};

}  // namespace quorevan::desktop
