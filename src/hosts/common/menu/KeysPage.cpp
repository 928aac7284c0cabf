#include "hosts/common/menu/KeysPage.hpp"

#include "hosts/common/keys/PcKeys.hpp"

namespace quorevan::host {

void KeysPage::nextScreen(int by) {
    const auto count = static_cast<int>(screens.size());
    screen_ = static_cast<std::size_t>(((static_cast<int>(screen_) + by) % count + count) % count);
    line_ = 0;
    capturing_ = false;
    note_.clear();
}

void KeysPage::moveLine(int by) {
    const auto count = static_cast<int>(lines());
    line_ = static_cast<std::size_t>(((static_cast<int>(line_) + by) % count + count) % count);
    note_.clear();
}

bool KeysPage::pick() {
    note_.clear();
    if (!onResetLine()) {
        capturing_ = true;
        return false;
    }
    const KeyBindings before = bindings_;
    for (const KeyBindings::Binding& b : before.all()) {
        if (b.screen == screen()) bindings_.unbind(b.screen, b.pressed);
    }
    return !(before == bindings_);
}

bool KeysPage::capture(KeyText pressed) {
    if (!capturing_ || pressed.empty()) return false;
    if (pressed == pcKeyText(PcKey::escape)) {
        capturing_ = false;
        note_.clear();
        return false;
    }
    if (portKeepsKey(pressed)) {
        note_ = "F1 IS THE HELP'S: PRESS ANOTHER";
        return false;
    }
    capturing_ = false;
    note_.clear();
    const KeyBindings before = bindings_;
    const PadScreen s = screen();
    if (actionOf(s, pressed) == line_) {
        bindings_.unbind(s, pressed);
    } else {
        bindings_.bind(s, pressed, gameActions(s)[line_].keys.front());
    }
    return !(before == bindings_);
}

std::optional<KeyText> KeysPage::capturePad() {
    if (!capturing_) return std::nullopt;
    capturing_ = false;
    note_ = "THE PAD'S BUTTON DOES IT NOW";
    return gameActions(screen())[line_].keys.front();
}

bool KeysPage::clearLine() {
    capturing_ = false;
    note_.clear();
    if (onResetLine()) return pick();
    const KeyBindings before = bindings_;
    const PadScreen s = screen();
    for (const KeyBindings::Binding& b : before.all()) {
        if (b.screen != s) continue;
        const bool toIt = actionOf(s, b.to.value_or(KeyText::none())) == line_;
        const bool itsOwn = actionOf(s, b.pressed) == line_;
        if (toIt || itsOwn) bindings_.unbind(s, b.pressed);
    }
    return !(before == bindings_);
}

}  // namespace quorevan::host
