/*
 * Turns settings text into lines and back, and reads and rewrites the settings file through that
 * form. Parsing keeps each line's text, which is what formatting writes out, while the key and
 * value beside it serve lookups and changes. Reading a file reports trouble as a warning beside
 * settings that can still be used. Updating parses the file afresh inside the callback given to
 * files::updateFile, applies the change there and hands back the new text, so a caller's older
 * copy does not overwrite newer lines.
 */
#include "hosts/common/settings/Settings.hpp"

#include <system_error>

#include "hosts/common/files/Files.hpp"

namespace quorevan::host {

namespace {

// The carriage return counts as a blank, so a value from a file with CRLF endings does not end in
// one.
constexpr std::string_view blanks = " \t\r";

bool endsInReturn(std::string_view text) { return !text.empty() && text.back() == '\r'; }

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(blanks);
    // Without this return, text of blanks alone would reach substr with npos, which throws.
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

bool isKeyCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

// An empty key is refused because it marks the lines that are no setting; `= 5` is therefore a bad
// line.
bool isKey(std::string_view key) {
    if (key.empty()) return false;
    for (const char c : key) {
        if (!isKeyCharacter(c)) return false;
    }
    return true;
}

}  // namespace

// The key asked for must not be empty: comment and blank lines carry an empty key and would match.
std::optional<std::string> Settings::get(std::string_view key) const {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->key == key) return it->value;
    }
    return std::nullopt;
}

void Settings::set(std::string_view key, std::string_view value) {
    // The line is built anew, so the player's own spacing around the sign goes: `volume=70` set to
    // 75 becomes `volume = 75`.
    std::string text = std::string(key) + " = " + std::string(value);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->key == key) {
            // The line keeps its own ending.
            if (endsInReturn(it->text)) text += '\r';
            it->value = value;
            it->text = std::move(text);
            return;
        }
    }
    // A new line ends as the file's last one does.
    if (!lines.empty() && endsInReturn(lines.back().text)) text += '\r';
    lines.push_back({std::move(text), std::string(key), std::string(value)});
}

Settings parseSettings(std::string_view text) {
    Settings settings;
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its newline. npos + 1 wraps to 0, so without this test the same
        // text would be read again for ever.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        // Kept as it was, a carriage return included; read without it.
        Settings::Line entry{std::string(line), {}, {}};
        const std::string_view content = trimmed(line);
        if (!content.empty() && content.front() != '#') {
            // The first sign splits the line: `a = b=c` gives the key `a` and the value `b=c`. A
            // `#` after the sign belongs to the value.
            const auto equals = content.find('=');
            const std::string_view key =
                equals == std::string_view::npos ? content : trimmed(content.substr(0, equals));
            if (equals != std::string_view::npos && isKey(key)) {
                entry.key = key;
                entry.value = trimmed(content.substr(equals + 1));
            } else {
                // The entry is still stored below, with an empty key, so the line is written back
                // unchanged.
                settings.badLines.push_back(number);
            }
        }
        settings.lines.push_back(std::move(entry));
    }
    return settings;
}

// Each line gets a newline, so a last line read without one gains it.
std::string formatSettings(const Settings& settings) {
    std::string text;
    for (const Settings::Line& line : settings.lines) {
        text += line.text;
        text += '\n';
    }
    return text;
}

std::optional<std::filesystem::path> settingsPath(const std::function<const char*(const char*)>& environment) {
    const char* config = environment("XDG_CONFIG_HOME");
    // The base directory rules ignore a relative XDG path.
    if (config != nullptr && config[0] == '/') return std::filesystem::path(config) / "quorevan" / "settings";
    const char* home = environment("HOME");
    // An empty HOME counts as none; it would give a path relative to the current folder.
    if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / ".config" / "quorevan" / "settings";
    return std::nullopt;
}

SettingsFile readSettingsFile(const std::filesystem::path& path) {
    SettingsFile file;
    const files::SmallFile read = files::readSmallFile(path, mostSettingsBytes);
    // Still writable, so a later write can create the file.
    if (read.missing) return file;
    if (read.error) {
        file.warning = "cannot read settings '" + path.string() + "': " + *read.error + "; using the defaults";
        file.writable = false;
        return file;
    }
    const std::string& content = read.contents;
    if (content.find('\0') != std::string::npos) {
        file.warning = "settings '" + path.string() + "' are damaged; using the defaults";
        // The settings returned are empty here, and writing them would replace what the file
        // holds.
        file.writable = false;
        return file;
    }
    file.settings = parseSettings(content);
    if (!file.settings.badLines.empty()) {
        file.warning = "settings '" + path.string() + "' line " + std::to_string(file.settings.badLines.front()) +
                       " is not 'key = value'; it is kept but ignored";
    }
    return file;
}

std::optional<std::string> updateSettingsFile(const std::filesystem::path& path,
                                              const std::function<void(Settings&)>& change, Settings* written) {
    const std::string where = "cannot write settings '" + path.string() + "': ";
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return where + error.message();
    Settings result;
    // Returning nothing refuses the write, with the reason left in `why`.
    const auto merge = [&](const files::SmallFile& now, std::string& why) -> std::optional<std::string> {
        if (now.error) {
            why = "it cannot be read now (" + *now.error + "); it is left as it is";
            return std::nullopt;
        }
        if (now.contents.find('\0') != std::string::npos) {
            why = "it is damaged now; it is left as it is";
            return std::nullopt;
        }
        result = parseSettings(now.contents);
        change(result);
        return formatSettings(result);
    };
    if (auto why = files::updateFile(path, mostSettingsBytes, merge)) return where + *why;
    // Reached only when updateFile reports no error, so after a failure the caller's copy is
    // untouched.
    if (written != nullptr) *written = std::move(result);
    return std::nullopt;
}

// The fresh parse is discarded for `settings`, but the refusals above still hold: a file with a
// zero byte in it is not replaced.
std::optional<std::string> writeSettingsFile(const std::filesystem::path& path, const Settings& settings) {
    return updateSettingsFile(path, [&](Settings& now) { now = settings; });
}

}  // namespace quorevan::host
