#include "hosts/desktop/DesktopSettings.hpp"

#include "hosts/common/settings/Choices.hpp"

namespace quorevan::desktop {

SettingsKeeper::SettingsKeeper(std::optional<std::filesystem::path> path, host::SettingsFile file)
    : path_(std::move(path)), file_(std::move(file)) {}

void SettingsKeeper::fullscreenChanged(bool fullscreen) {
    host::setChoiceLine(file_.settings, "fullscreen", fullscreen ? "yes" : "no");
    write();
}

void SettingsKeeper::choiceChanged(std::string_view key, std::string_view value) {
    host::setChoiceLine(file_.settings, key, value);
    write();
}

void SettingsKeeper::bindingsChanged(const host::KeyBindings& bindings) {
    host::storeKeyBindings(bindings, file_.settings);
    write();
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
    host::setChoiceLine(file_.settings, "window", host::windowSetting(*pendingSize_));
    pendingSize_.reset();
    write();
}

void SettingsKeeper::write() {
    if (!path_ || !file_.writable) return;
    file_.settings = host::documentedSettings(file_.settings);
    if (auto error = host::writeSettingsFile(*path_, file_.settings)) {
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
