#include "hosts/common/settings/SettingsKeeper.hpp"

#include "hosts/common/settings/Choices.hpp"

namespace quorevan::host {

void SettingsKeeper::fullscreenChanged(bool fullscreen) {
    setChoiceLine(settings_, "fullscreen", fullscreen ? "yes" : "no");
    write();
}

void SettingsKeeper::choiceChanged(std::string_view key, std::string_view value) {
    setChoiceLine(settings_, key, value);
    write();
}

void SettingsKeeper::bindingsChanged(const KeyBindings& bindings) {
    storeKeyBindings(bindings, settings_);
    write();
}

void SettingsKeeper::windowResized(Size size, bool fullscreen, std::int64_t atNanoseconds) {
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
    setChoiceLine(settings_, "window", windowSetting(*pendingSize_));
    pendingSize_.reset();
    write();
}

void SettingsKeeper::write() {
    if (sink_ == nullptr) return;
    settings_ = documentedSettings(settings_);
    if (auto error = sink_->write(settings_)) {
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
