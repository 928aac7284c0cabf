#include "hosts/desktop/DesktopSettings.hpp"

#include <charconv>
#include <vector>

namespace quorevan::desktop {

namespace {

std::optional<int> wholeIn(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

std::optional<bool> yesNo(std::string_view text) {
    if (text == "yes") return true;
    if (text == "no") return false;
    return std::nullopt;
}

constexpr int largestWindowSide = 1 << 15;

}  // namespace

std::string windowSetting(host::Size size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

std::optional<host::Size> parseWindowSetting(std::string_view value, host::Scaling scaling) {
    if (const auto scale = wholeIn(value, 1, maxScale)) return host::windowSizeForScale(*scale, scaling);
    const std::size_t x = value.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto width = wholeIn(value.substr(0, x), 1, largestWindowSide);
    const auto height = wholeIn(value.substr(x + 1), 1, largestWindowSide);
    if (!width || !height) return std::nullopt;
    return host::Size{*width, *height};
}

std::optional<std::string> applySettings(const host::Settings& settings, Options& options) {
    std::vector<std::string> wrong;
    const auto each = [&](std::string_view key, std::string_view option, auto&& apply) {
        const std::optional<std::string> value = settings.get(key);
        if (!value || options.given.contains(option)) return;
        if (!apply(*value)) wrong.push_back(std::string(key) + " = " + *value);
    };
    // The scaling first: a window given as a scale depends on it.
    each("scaling", "--scaling", [&](const std::string& v) {
        const auto scaling = host::scalingNamed(v);
        if (scaling) options.scaling = *scaling;
        return scaling.has_value();
    });
    each("window", "--scale", [&](const std::string& v) {
        options.window = parseWindowSetting(v, options.scaling);
        return options.window.has_value();
    });
    each("fullscreen", "--fullscreen", [&](const std::string& v) {
        const auto on = yesNo(v);
        if (on) options.fullscreen = *on;
        return on.has_value();
    });
    each("volume", "--volume", [&](const std::string& v) {
        const auto volume = wholeIn(v, 0, host::maxVolumePercent);
        if (volume) options.volume = *volume;
        return volume.has_value();
    });
    each("speaker", "--speaker", [&](const std::string& v) {
        const auto speaker = host::speakerNamed(v);
        if (speaker) options.speaker = *speaker;
        return speaker.has_value();
    });
    each("mute", "--mute", [&](const std::string& v) {
        const auto on = yesNo(v);
        if (on) options.mute = *on;
        return on.has_value();
    });
    each("pause-on-focus-loss", "--no-pause-on-focus-loss", [&](const std::string& v) {
        const auto on = yesNo(v);
        if (on) options.pauseOnFocusLoss = *on;
        return on.has_value();
    });
    if (wrong.empty()) return std::nullopt;
    std::string line = "settings not understood (" + wrong.front();
    for (std::size_t i = 1; i < wrong.size(); ++i) line += ", " + wrong[i];
    return line + "); using the defaults for them";
}

SettingsKeeper::SettingsKeeper(std::optional<std::filesystem::path> path, host::SettingsFile file)
    : path_(std::move(path)), file_(std::move(file)) {}

void SettingsKeeper::fullscreenChanged(bool fullscreen) {
    file_.settings.set("fullscreen", fullscreen ? "yes" : "no");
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
    file_.settings.set("window", windowSetting(*pendingSize_));
    pendingSize_.reset();
    write();
}

void SettingsKeeper::write() {
    if (!path_ || !file_.writable) return;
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
