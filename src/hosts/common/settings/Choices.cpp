#include "hosts/common/settings/Choices.hpp"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "hosts/script/KeyNames.hpp"

namespace quorevan::host {

namespace {

constexpr std::string_view keyPrefix = "key.";

bool settingKeyCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The screen and key a setting key names, if it names both.
struct Named {
    PadScreen screen;
    KeyText pressed;
};
std::optional<Named> namedBinding(std::string_view key) {
    if (!key.starts_with(keyPrefix)) return std::nullopt;
    const std::string_view rest = key.substr(keyPrefix.size());
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto screen = padScreenNamed(rest.substr(0, dot));
    const KeyText pressed = script::keyNamed(rest.substr(dot + 1));
    if (!screen || pressed.empty()) return std::nullopt;
    return Named{*screen, pressed};
}

// A yes-or-no choice.
template <bool Choices::*field>
bool readYesNo(std::string_view text, Choices& into) {
    if (text != "yes" && text != "no") return false;
    into.*field = text == "yes";
    return true;
}
template <bool Choices::*field>
std::string showYesNo(const Choices& choices) {
    return choices.*field ? "yes" : "no";
}

// A whole number from `low` to `high`.
template <int Choices::*field, int low, int high>
bool readWhole(std::string_view text, Choices& into) {
    const auto value = wholeNumberIn(text, low, high);
    if (value) into.*field = *value;
    return value.has_value();
}
template <int Choices::*field>
std::string showWhole(const Choices& choices) {
    return std::to_string(choices.*field);
}

template <bool Choices::*field>
void toggle(Choices& choices, int) {
    choices.*field = !(choices.*field);
}

constexpr int largestWindowSide = 1 << 15;

const ChoiceEntry entries[] = {
    {.key = "scaling",
     .option = "--scaling",
     .values = "sharp, pixel or square",
     .comment = "how the picture fills the window: sharp (even pixels at any size, 4:3), pixel (nearest "
                "neighbour, 4:3) or square (whole multiples, square pixels)",
     .read =
         [](std::string_view text, Choices& c) {
             const auto scaling = scalingNamed(text);
             if (scaling) c.scaling = *scaling;
             return scaling.has_value();
         },
     .show = [](const Choices& c) { return std::string(scalingName(c.scaling)); },
     .step = [](Choices& c, int by) { c.scaling = static_cast<Scaling>((static_cast<int>(c.scaling) + by + 3) % 3); },
     .use = ChoiceUse::picture},
    {.key = "window",
     .option = "--scale",
     .values = "WxH or a whole number from 1 to 16",
     .comment = "the window's size, WxH in the desktop's units or a whole scale of 320x240 (320x200 when "
                "square); kept as the window is resized",
     .read =
         [](std::string_view text, Choices& c) {
             const auto size = parseWindowSetting(text, c.scaling);
             if (size) c.window = size;
             return size.has_value();
         },
     .readOption = readWhole<&Choices::scale, 1, maxScale>,
     .optionValues = "a whole number from 1 to 16",
     .show = [](const Choices& c) { return c.window ? windowSetting(*c.window) : std::string(); }},
    {.key = "fullscreen",
     .option = "--fullscreen",
     .optionMeans = "yes",
     .values = "yes or no",
     .comment = "start in fullscreen, yes or no; Alt+Enter or F11 toggles it and keeps it here",
     .read = readYesNo<&Choices::fullscreen>,
     .show = showYesNo<&Choices::fullscreen>,
     .step = toggle<&Choices::fullscreen>,
     .use = ChoiceUse::picture},
    {.key = "volume",
     .option = "--volume",
     .values = "a whole number from 0 to 100",
     .comment = "the sound's volume, 0 to 100",
     .read = readWhole<&Choices::volume, 0, maxVolumePercent>,
     .show = showWhole<&Choices::volume>,
     .step = [](Choices& c, int by) { c.volume = std::clamp(c.volume + by * volumeStepPercent, 0, maxVolumePercent); },
     .use = ChoiceUse::sound},
    {.key = "speaker",
     .option = "--speaker",
     .values = "clean or pc",
     .comment = "what the sound is played through: clean (the square wave) or pc (the PC's small speaker)",
     .read =
         [](std::string_view text, Choices& c) {
             const auto speaker = speakerNamed(text);
             if (speaker) c.speaker = *speaker;
             return speaker.has_value();
         },
     .show = [](const Choices& c) { return std::string(speakerName(c.speaker)); },
     .step = [](Choices& c, int) { c.speaker = c.speaker == Speaker::clean ? Speaker::pc : Speaker::clean; },
     .use = ChoiceUse::sound},
    {.key = "mute",
     .option = "--mute",
     .optionMeans = "yes",
     .values = "yes or no",
     .comment = "play no sound at all, yes or no; the game keeps its timing",
     .read = readYesNo<&Choices::mute>,
     .show = showYesNo<&Choices::mute>,
     .step = toggle<&Choices::mute>,
     .use = ChoiceUse::sound},
    {.key = "pause-on-focus-loss",
     .option = "--no-pause-on-focus-loss",
     .optionMeans = "no",
     .values = "yes or no",
     .comment = "the game stands still while another window has the keyboard, yes or no",
     .read = readYesNo<&Choices::pauseOnFocusLoss>,
     .show = showYesNo<&Choices::pauseOnFocusLoss>},
    {.option = "--fps",
     .values = "a whole number from 1 to 1000",
     .read = readWhole<&Choices::framesPerSecond, 1, maxFramesPerSecond>,
     .show = showWhole<&Choices::framesPerSecond>},
};

const ChoiceEntry* entryWithKey(std::string_view key) {
    if (key.empty()) return nullptr;
    for (const ChoiceEntry& entry : entries) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

// The program's own comment lines in the settings file.
constexpr std::string_view heading = "# quorevan settings";
constexpr std::string_view headingLine =
    "# quorevan settings: `key = value` a line. Each setting is described with its default; to choose "
    "otherwise, write its line below the description.";
constexpr std::string_view padKey = "pad.SCREEN.BUTTON";
constexpr std::string_view bindingKey = "key.SCREEN.KEY";

std::string descriptionOf(const ChoiceEntry& entry) {
    const std::string shown = entry.show(Choices{});
    const std::string defaultWords = shown.empty() ? ": the largest that fits" : " " + shown;
    return "# " + std::string(entry.key) + " (default" + defaultWords + "): " + std::string(entry.comment);
}

std::string padDescription() {
    return "# " + std::string(padKey) +
           " (default: the D-pad as the cursor keys, A the laser, Start the pause, Back the end; A and B "
           "answer Y and N): the key a gamepad button types, for SCREEN question, instructions, play or "
           "gameover, a key name as in a script or none";
}

std::string bindingDescription() {
    return "# " + std::string(bindingKey) +
           " (default: every key its own): the key of the game a key of the keyboard gives, for SCREEN "
           "question, instructions, play or gameover, both a key name as in a script, or none; the "
           "menu's keys page writes these";
}

bool describes(const Settings::Line& line, std::string_view key) {
    const std::string prefix = "# " + std::string(key) + " (default";
    return line.key.empty() && line.text.starts_with(prefix);
}

std::optional<std::size_t> descriptionLine(const Settings& settings, std::string_view key) {
    for (std::size_t i = 0; i < settings.lines.size(); ++i) {
        if (describes(settings.lines[i], key)) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> lastLineOf(const Settings& settings, std::string_view key) {
    for (std::size_t i = settings.lines.size(); i-- > 0;) {
        if (settings.lines[i].key == key) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> firstLineStarting(const Settings& settings, std::string_view prefix) {
    for (std::size_t i = 0; i < settings.lines.size(); ++i) {
        if (settings.lines[i].key.starts_with(prefix)) return i;
    }
    return std::nullopt;
}

Settings::Line commentLine(std::string text) { return {std::move(text), {}, {}}; }

// Brings one description up to date, or puts it above the player's line, or at the end.
void describe(Settings& settings, std::string_view key, std::optional<std::size_t> ownLine, std::string text) {
    if (const auto at = descriptionLine(settings, key)) {
        settings.lines[*at].text = std::move(text);
    } else if (ownLine) {
        settings.lines.insert(settings.lines.begin() + static_cast<std::ptrdiff_t>(*ownLine),
                              commentLine(std::move(text)));
    } else {
        settings.lines.push_back(commentLine(std::move(text)));
    }
}

bool isDescription(const Settings::Line& line) {
    return describes(line, padKey) || describes(line, bindingKey) ||
           std::any_of(std::begin(entries), std::end(entries),
                       [&](const ChoiceEntry& e) { return !e.key.empty() && describes(line, e.key); });
}

// The heading, once, above the first description.
void head(Settings& settings) {
    auto& lines = settings.lines;
    const auto headed = [](const Settings::Line& line) { return line.key.empty() && line.text.starts_with(heading); };
    if (std::any_of(lines.begin(), lines.end(), headed)) return;
    lines.insert(std::find_if(lines.begin(), lines.end(), isDescription), commentLine(std::string(headingLine)));
}

}  // namespace

std::span<const ChoiceEntry> choiceEntries() { return entries; }

const ChoiceEntry* choiceWithKey(std::string_view key) { return entryWithKey(key); }

const ChoiceEntry* choiceWithOption(std::string_view option) {
    for (const ChoiceEntry& entry : entries) {
        if (!entry.option.empty() && entry.option == option) return &entry;
    }
    return nullptr;
}

std::optional<int> wholeNumberIn(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

std::string windowSetting(Size size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

std::optional<Size> parseWindowSetting(std::string_view value, Scaling scaling) {
    if (const auto scale = wholeNumberIn(value, 1, maxScale)) return windowSizeForScale(*scale, scaling);
    const std::size_t x = value.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto width = wholeNumberIn(value.substr(0, x), 1, largestWindowSide);
    const auto height = wholeNumberIn(value.substr(x + 1), 1, largestWindowSide);
    if (!width || !height) return std::nullopt;
    return Size{*width, *height};
}

ChoicesRead readChoices(const Settings& settings, const std::set<std::string, std::less<>>& given, Choices& choices) {
    ChoicesRead read;
    std::string wrong;
    for (const ChoiceEntry& entry : entries) {
        if (entry.key.empty() || given.contains(entry.option)) continue;
        // Each line in turn: a later line wins, and one not understood leaves what an earlier
        // line (or the default) gave.
        for (const Settings::Line& line : settings.lines) {
            if (line.key != entry.key || entry.read(line.value, choices)) continue;
            wrong += (wrong.empty() ? "" : ", ") + line.key + " = " + line.value;
        }
    }
    if (!wrong.empty()) {
        read.notUnderstood = "settings not understood (" + wrong + "); each keeps its line before, or its default";
    }
    choices.padMap = padMapFromSettings(settings, read.padLines);
    choices.keys = keyBindingsFromSettings(settings, read.keyLines);
    return read;
}

PadMap padMapFromSettings(const Settings& settings, std::vector<std::string>& warnings) {
    PadMap map = defaultPadMap();
    // Each key once, as its last line says (Settings::get's rule), in the order of the file:
    // every line looked at once, however many there are.
    std::unordered_map<std::string_view, const std::string*> last;
    for (const Settings::Line& line : settings.lines) {
        if (std::string_view(line.key).starts_with("pad.")) last[line.key] = &line.value;
    }
    for (const Settings::Line& line : settings.lines) {
        const std::string_view key = line.key;
        const auto found = key.starts_with("pad.") ? last.find(key) : last.end();
        if (found == last.end() || found->second == nullptr) continue;
        const std::string value = *found->second;
        found->second = nullptr;

        const std::string_view rest = key.substr(4);
        const std::size_t dot = rest.find('.');
        const auto screen = padScreenNamed(rest.substr(0, dot));
        const auto button = dot == std::string_view::npos ? std::nullopt : padButtonNamed(rest.substr(dot + 1));
        if (!screen || !button) {
            warnings.push_back("setting '" + std::string(key) +
                               "' names no gamepad button (pad.SCREEN.BUTTON; SCREEN question, instructions, "
                               "play or gameover)");
            continue;
        }
        if (value == "none") {
            map.set(*screen, *button, std::nullopt);
            continue;
        }
        const KeyText typed = script::keyNamed(value);
        if (typed.empty()) {
            warnings.push_back("setting '" + std::string(key) +
                               "' needs a key (a character, space, return, up, "
                               "down, left, right or none), not '" +
                               value + "'");
            continue;
        }
        map.set(*screen, *button, typed);
    }
    return map;
}

KeyBindings keyBindingsFromSettings(const Settings& settings, std::vector<std::string>& warnings) {
    // Each key counts by its last line, so find every key's last line first.
    std::unordered_map<std::string_view, std::size_t> last;
    for (std::size_t i = 0; i < settings.lines.size(); ++i) {
        const std::string_view key = settings.lines[i].key;
        if (key.starts_with(keyPrefix)) last[key] = i;
    }
    KeyBindings bindings;
    for (std::size_t i = 0; i < settings.lines.size(); ++i) {
        const Settings::Line& line = settings.lines[i];
        const std::string_view key = line.key;
        if (!key.starts_with(keyPrefix) || last[key] != i) continue;
        const auto named = namedBinding(key);
        if (!named) {
            // The part that is wrong, named.
            const std::string_view rest = key.substr(keyPrefix.size());
            const std::size_t dot = rest.find('.');
            const bool screenKnown = dot != std::string_view::npos && padScreenNamed(rest.substr(0, dot));
            warnings.push_back("setting '" + line.key + "' " +
                               (screenKnown ? "names no key (KEY a key name as in a script)"
                                            : "names no screen (key.SCREEN.KEY; SCREEN question, instructions, "
                                              "play or gameover)"));
            continue;
        }
        if (portKeepsKey(named->pressed)) {
            warnings.push_back("setting '" + line.key + "' binds a key the game never gets: Esc and F1 are the menu's");
            continue;
        }
        if (line.value == "none") {
            bindings.bind(named->screen, named->pressed, std::nullopt);
            continue;
        }
        const KeyText to = script::keyNamed(line.value);
        if (to.empty()) {
            warnings.push_back("setting '" + line.key +
                               "' needs a key (a character, space, return, escape, up, down, left, right, "
                               "f1 to f10, codeN or none), not '" +
                               line.value + "'");
            continue;
        }
        bindings.bind(named->screen, named->pressed, to);
    }
    return bindings;
}

std::string bindingSettingKey(PadScreen screen, KeyText pressed) {
    std::string name = script::nameOfKey(pressed);
    if (name.size() == 1 && !settingKeyCharacter(name[0]))
        name = "code" + std::to_string(static_cast<unsigned char>(name[0]));
    return std::string(keyPrefix) + std::string(padScreenName(screen)) + "." + name;
}

std::string bindingSettingValue(std::optional<KeyText> to) { return to ? script::nameOfKey(*to) : "none"; }

void storeKeyBindings(const KeyBindings& bindings, Settings& settings) {
    // Only what differs from what the settings say now is touched, so a line the game could not
    // use stays for the player to mend.
    std::vector<std::string> ignored;
    const KeyBindings before = keyBindingsFromSettings(settings, ignored);
    if (before == bindings) return;

    std::unordered_map<std::string, std::optional<KeyBindings::Binding>> changed;
    for (const KeyBindings::Binding& b : before.all()) {
        if (!bindings.bound(b.screen, b.pressed)) changed[bindingSettingKey(b.screen, b.pressed)] = std::nullopt;
    }
    std::vector<KeyBindings::Binding> added;
    for (const KeyBindings::Binding& b : bindings.all()) {
        const bool same = before.bound(b.screen, b.pressed) &&
                          before.gameKey(b.screen, b.pressed) == bindings.gameKey(b.screen, b.pressed);
        if (same) continue;
        changed[bindingSettingKey(b.screen, b.pressed)] = b;
        added.push_back(b);
    }

    // Each changed key keeps its last line, rewritten, or loses all of them.
    std::unordered_map<std::string, std::size_t> last;
    for (std::size_t i = 0; i < settings.lines.size(); ++i) {
        const std::string& key = settings.lines[i].key;
        if (changed.contains(key)) last[key] = i;
    }
    std::vector<Settings::Line> lines;
    lines.reserve(settings.lines.size() + added.size());
    for (std::size_t i = 0; i < settings.lines.size(); ++i) {
        Settings::Line& line = settings.lines[i];
        const auto it = changed.find(line.key);
        if (it == changed.end()) {
            lines.push_back(std::move(line));
            continue;
        }
        if (!it->second || last[line.key] != i) continue;
        line.value = bindingSettingValue(it->second->to);
        line.text = line.key + " = " + line.value;
        lines.push_back(std::move(line));
        it->second.reset();  // written
    }
    for (const KeyBindings::Binding& b : added) {
        const auto it = changed.find(bindingSettingKey(b.screen, b.pressed));
        if (!it->second) continue;
        const std::string key = bindingSettingKey(b.screen, b.pressed);
        const std::string value = bindingSettingValue(b.to);
        lines.push_back({key + " = " + value, key, value});
    }
    settings.lines = std::move(lines);
}

std::string choiceText(const Choices& choices, std::string_view key) {
    const ChoiceEntry* entry = entryWithKey(key);
    return entry != nullptr ? entry->show(choices) : std::string();
}

bool setChoiceText(Choices& choices, std::string_view key, std::string_view value) {
    const ChoiceEntry* entry = entryWithKey(key);
    return entry != nullptr && entry->read(value, choices);
}

Settings documentedSettings(const Settings& settings) {
    Settings out = settings;
    for (const ChoiceEntry& entry : entries) {
        if (!entry.key.empty()) describe(out, entry.key, lastLineOf(out, entry.key), descriptionOf(entry));
    }
    describe(out, padKey, firstLineStarting(out, "pad."), padDescription());
    describe(out, bindingKey, firstLineStarting(out, keyPrefix), bindingDescription());
    head(out);
    return out;
}

void setChoiceLine(Settings& settings, std::string_view key, std::string_view value) {
    if (lastLineOf(settings, key)) {
        settings.set(key, value);
        return;
    }
    const auto described = descriptionLine(settings, key);
    if (!described) {
        settings.set(key, value);
        return;
    }
    settings.lines.insert(settings.lines.begin() + static_cast<std::ptrdiff_t>(*described + 1),
                          {std::string(key) + " = " + std::string(value), std::string(key), std::string(value)});
}

}  // namespace quorevan::host
