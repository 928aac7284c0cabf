/*
 * Applies each change to the settings in memory and, through the sink, to those kept outside.
 * Choices and bindings are written at once, while a window size waits as pending until it has
 * rested or the run ends. A failed write leaves a message for the caller to collect.
 */
#include "hosts/common/settings/SettingsKeeper.hpp"

#include "hosts/common/settings/Choices.hpp"

namespace quorevan::host {

void SettingsKeeper::fullscreenChanged(bool fullscreen) {
    write([&](Settings& s) { setChoiceLine(s, "fullscreen", fullscreen ? "yes" : "no"); });
}

void SettingsKeeper::choiceChanged(std::string_view key, std::string_view value) {
    write([&](Settings& s) { setChoiceLine(s, key, value); });
}

void SettingsKeeper::bindingsChanged(const KeyBindings& bindings) {
    write([&](Settings& s) { storeKeyBindings(bindings, s); });
}

void SettingsKeeper::windowResized(Size size, bool fullscreen, std::int64_t atNanoseconds) {
    // A repeat of the current size returns before the time is set, so it does not restart the
    // wait.
    if (fullscreen || size.width <= 0 || size.height <= 0 || size == current_) return;
    current_ = size;
    pendingSize_ = size;
    resizedAt_ = atNanoseconds;
}

void SettingsKeeper::writeIfDue(std::int64_t nowNanoseconds) {
    // Sizes arriving at 1.0 s and 1.3 s give one write, due from 1.8 s.
    if (pendingSize_ && nowNanoseconds - resizedAt_ >= resizeRestNanoseconds) writePending();
}

void SettingsKeeper::writePending() {
    if (!pendingSize_) return;
    const std::string size = windowSetting(*pendingSize_);
    pendingSize_.reset();
    write([&](Settings& s) { setChoiceLine(s, "window", size); });
}

// The change goes into the settings as they are kept now, not the copy read at the start.
void SettingsKeeper::write(const std::function<void(Settings&)>& change) {
    // `change` can run again inside the sink, on other settings, so it must bear repeating.
    change(settings_);
    if (sink_ == nullptr) return;
    const auto documented = [&](Settings& now) {
        change(now);
        now = documentedSettings(now);
    };
    if (auto error = sink_->update(documented, settings_)) {
        // Once one error has been taken, later ones are dropped.
        if (!errorTold_) error_ = std::move(error);
    }
}

std::optional<std::string> SettingsKeeper::takeError() {
    std::optional<std::string> error;
    error.swap(error_);
    if (error) errorTold_ = true;
    return error;
}

}  // namespace quorevan::host
