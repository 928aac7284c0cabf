#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorevan::host {

// The player's settings as `key = value` lines. Every line is kept as it was read (comments,
// blank lines, keys this version does not know), so writing the settings back never loses
// what the file held; changing a key rewrites only its own line.
struct Settings {
    struct Line {
        std::string text;  // the line as read (a carriage return included) or as last written
        std::string key;   // empty for a comment, a blank line or a line not understood
        std::string value;
    };
    std::vector<Line> lines;
    // Lines that were neither a comment nor `key = value`: 1-based, in order.
    std::vector<int> badLines;

    std::optional<std::string> get(std::string_view key) const;
    // Sets a key, in place if it is there (the last one wins, as when reading), else at the end.
    void set(std::string_view key, std::string_view value);
};

Settings parseSettings(std::string_view text);
std::string formatSettings(const Settings& settings);

// `$XDG_CONFIG_HOME/quorevan/settings`, or `~/.config/quorevan/settings`; none without either.
std::optional<std::filesystem::path> settingsPath(const std::function<const char*(const char*)>& environment);

struct SettingsFile {
    Settings settings;
    // One line for the player when the file could not be read or was damaged; the caller
    // then uses the defaults for anything the file does not say plainly.
    std::optional<std::string> warning;
    // False when the file exists but could not be read: it is then never written, so nothing
    // it holds is lost.
    bool writable = true;
};

// The most a settings file may hold: what is longer is never read, and never written.
inline constexpr std::size_t mostSettingsBytes = 64 * 1024;

// A missing file is no warning: it gives empty settings. One longer than mostSettingsBytes, a
// device that never ends or a pipe is no settings file: a warning, and it is never written.
SettingsFile readSettingsFile(const std::filesystem::path& path);
// Applies `change` to the settings as the file holds them now, under its folder's lock, and puts
// the whole file in place, creating its folder: another window's changes and the player's own
// edits made meanwhile stay. A unique temporary is renamed over it (through a link to its target,
// the mode kept); a read-only file, a folder closed to us, a file that cannot be read now or one
// that would grow past mostSettingsBytes is left as it is. `written` gets what the file holds
// once written. The error's one line, or nothing.
std::optional<std::string> updateSettingsFile(const std::filesystem::path& path,
                                              const std::function<void(Settings&)>& change,
                                              Settings* written = nullptr);
// The whole file replaced by `settings`, by the same careful path.
std::optional<std::string> writeSettingsFile(const std::filesystem::path& path, const Settings& settings);

}  // namespace quorevan::host
