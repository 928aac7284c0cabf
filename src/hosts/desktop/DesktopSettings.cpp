#include "hosts/desktop/DesktopSettings.hpp"

#include "hosts/common/settings/Choices.hpp"

namespace quorevan::desktop {

SettingsKeeper::SettingsKeeper(std::optional<std::filesystem::path> path, host::SettingsFile file)
    : path_(std::move(path)), file_(std::move(file)) {}

void SettingsKeeper::fullscreenChanged(bool fullscreen) {
    write([&](host::Settings& s) { host::setChoiceLine(s, "fullscreen", fullscreen ? "yes" : "no"); });
}

void SettingsKeeper::choiceChanged(std::string_view key, std::string_view value) {
    write([&](host::Settings& s) { host::setChoiceLine(s, key, value); });
}

void SettingsKeeper::bindingsChanged(const host::KeyBindings& bindings) {
    write([&](host::Settings& s) { host::storeKeyBindings(bindings, s); });
}

void SettingsKeeper::windowResized(host::Size size, bool fullscreen, std::int64_t atNanoseconds) {
    if (fullscreen || size.width <= 0 || size.height <= 0 || size == current_) return;
    current_ = size;
    pendingSize_ = size;
    resizedAt_ = atNanoseconds;
}

void SettingsKeeper::writeIfDue(std::int64_t nowNanoseconds) {
    if (pendingSize_ && nowNanoseconds - resizedAt_ >= resizeRestNanoseconds) writePending();
}

void SettingsKeeper::writePending() {
    if (!pendingSize_) return;
    const std::string size = host::windowSetting(*pendingSize_);
    pendingSize_.reset();
    write([&](host::Settings& s) { host::setChoiceLine(s, "window", size); });
}

// The change goes into the file as it is now, not the copy read at the start: another window's
// choices and the player's own edits stay.
void SettingsKeeper::write(const std::function<void(host::Settings&)>& change) {
    change(file_.settings);
    if (!path_ || !file_.writable) return;
    const auto documented = [&](host::Settings& now) {
        change(now);
        now = host::documentedSettings(now);
    };
    if (auto error = host::updateSettingsFile(*path_, documented, &file_.settings)) {
        if (!errorTold_) error_ = std::move(error);
    }
}

std::optional<std::string> SettingsKeeper::takeError() {
    std::optional<std::string> error;
    error.swap(error_);
    if (error) errorTold_ = true;
    return error;
}

}  // namespace quorevan::desktop
