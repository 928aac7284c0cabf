#include "hosts/common/keys/KeyBindings.hpp"

#include <string_view>
#include <unordered_map>

#include "hosts/common/keys/PcKeys.hpp"
#include "hosts/script/KeyNames.hpp"

namespace quorevan::host {

namespace {

constexpr std::string_view prefix = "key.";

bool settingKeyCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The screen and key a setting key names, if it names both.
struct Named {
    PadScreen screen;
    KeyText pressed;
};
std::optional<Named> namedBinding(std::string_view key) {
    if (!key.starts_with(prefix)) return std::nullopt;
    const std::string_view rest = key.substr(prefix.size());
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto screen = padScreenNamed(rest.substr(0, dot));
    const KeyText pressed = script::keyNamed(rest.substr(dot + 1));
    if (!screen || pressed.empty()) return std::nullopt;
    return Named{*screen, pressed};
}

}  // namespace

std::size_t KeyBindings::slotOf(KeyText key) {
    const auto code = static_cast<unsigned char>(key.last());
    return key.length == 1 ? code : 256u + code;
}

KeyText KeyBindings::keyOfSlot(std::size_t slot) {
    const auto code = static_cast<char>(slot & 255u);
    return slot < 256 ? KeyText::character(code) : KeyText::extended(code);
}

std::optional<KeyText> KeyBindings::gameKey(PadScreen screen, KeyText pressed) const {
    if (pressed.empty()) return std::nullopt;
    const Slot& slot = slots_[static_cast<std::size_t>(screen)][slotOf(pressed)];
    if (!slot.bound) return pressed;
    if (slot.to.empty()) return std::nullopt;
    return slot.to;
}

void KeyBindings::bind(PadScreen screen, KeyText pressed, std::optional<KeyText> to) {
    if (pressed.empty()) return;
    slots_[static_cast<std::size_t>(screen)][slotOf(pressed)] = Slot{true, to.value_or(KeyText::none())};
}

void KeyBindings::unbind(PadScreen screen, KeyText pressed) {
    if (pressed.empty()) return;
    slots_[static_cast<std::size_t>(screen)][slotOf(pressed)] = Slot{};
}

bool KeyBindings::bound(PadScreen screen, KeyText pressed) const {
    return !pressed.empty() && slots_[static_cast<std::size_t>(screen)][slotOf(pressed)].bound;
}

std::vector<KeyBindings::Binding> KeyBindings::all() const {
    std::vector<Binding> list;
    for (std::size_t s = 0; s < slots_.size(); ++s) {
        for (std::size_t k = 0; k < slots; ++k) {
            const Slot& slot = slots_[s][k];
            if (!slot.bound) continue;
            list.push_back({static_cast<PadScreen>(s), keyOfSlot(k),
                            slot.to.empty() ? std::nullopt : std::optional<KeyText>(slot.to)});
        }
    }
    return list;
}

bool portKeepsKey(KeyText key) { return key == pcKeyText(PcKey::escape) || key == pcKeyText(PcKey::f1); }

KeyBindings keyBindingsFromSettings(const Settings& settings, std::vector<std::string>& warnings) {
    // Each key counts by its last line, so find every key's last line first.
    std::unordered_map<std::string_view, std::size_t> last;
    for (std::size_t i = 0; i < settings.lines.size(); ++i) {
        const std::string_view key = settings.lines[i].key;
        if (key.starts_with(prefix)) last[key] = i;
    }
    KeyBindings bindings;
    for (std::size_t i = 0; i < settings.lines.size(); ++i) {
        const Settings::Line& line = settings.lines[i];
        const std::string_view key = line.key;
        if (!key.starts_with(prefix) || last[key] != i) continue;
        const auto named = namedBinding(key);
        if (!named) {
            warnings.push_back("setting '" + line.key +
                               "' names no key (key.SCREEN.KEY; SCREEN question, instructions, play or "
                               "gameover; KEY a key name as in a script)");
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
    return std::string(prefix) + std::string(padScreenName(screen)) + "." + name;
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

}  // namespace quorevan::host
