#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "hosts/common/settings/Settings.hpp"
#include "hosts/common/settings/SettingsKeeper.hpp"

namespace quorevan::desktop {

// The settings file as the keeper's sink: each change made to the file as it is now, put in
// place whole, or left alone when it could not be read (so nothing it holds is lost) or there is
// no path for it.
class SettingsFileSink final : public host::SettingsSink {
public:
    SettingsFileSink(std::optional<std::filesystem::path> path, bool writable)
        : path_(std::move(path)), writable_(writable) {}
    // Read, changed and written under the file's lock.
    std::optional<std::string> update(const std::function<void(host::Settings&)>& change,
                                      host::Settings& kept) override;

private:
    std::optional<std::filesystem::path> path_;
    bool writable_;
};

// The shared keeper over the settings file.
class SettingsKeeper final : public host::SettingsKeeper {
public:
    SettingsKeeper(std::optional<std::filesystem::path> path, host::SettingsFile file)
        : host::SettingsKeeper(std::move(file.settings), &sink_), sink_(std::move(path), file.writable) {}

private:
    SettingsFileSink sink_;
};

}  // namespace quorevan::desktop
