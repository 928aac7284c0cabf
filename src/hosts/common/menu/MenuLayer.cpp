/*
 * Stands between the live host and the menu. Each key goes to the menu with the current screen,
 * then after() carries out what the menu asked for, through the hooks or the quit flag. takeKey
 * also notes the modifiers, which gameKey relies on for the text that follows.
 */
#include "hosts/common/menu/MenuLayer.hpp"

#include <algorithm>

#include "hosts/common/picture/Palette.hpp"

namespace quorevan::host {

MenuLayer::MenuLayer(LiveHost& live, Choices choices, Hooks hooks)
    : live_(live), menu_(std::move(choices)), hooks_(std::move(hooks)) {}

// An unset std::function throws when called, so it is tested first.
PortScreen MenuLayer::screen() const { return portScreen(live_.padScreen(), watching_ && watching_()); }

void MenuLayer::after() {
    for (const MenuAction& action : menu_.takeActions()) {
        switch (action.kind) {
            case MenuAction::Kind::quit: quit_ = true; break;
            case MenuAction::Kind::choice:
                // A front end may leave any hook unset; its action is then dropped.
                if (hooks_.choice) hooks_.choice(action.choice, menu_.choices());
                break;
            case MenuAction::Kind::keys:
                if (hooks_.keys) hooks_.keys(menu_.bindings());
                break;
            case MenuAction::Kind::watch:
                if (hooks_.watch) hooks_.watch(action.entry);
                break;
            case MenuAction::Kind::pad:
                if (hooks_.pad) hooks_.pad(action.screen, action.button, menu_.choices().padMap);
                break;
        }
    }
}

bool MenuLayer::takeKey(const KeyPress& press) {
    plain_ = !press.ctrl && !press.alt;
    const KeyOutcome outcome = menu_.keyPress(press, screen());
    after();
    return outcome.taken;
}

// Text typed with Ctrl or Alt passes through unbound.
std::optional<KeyText> MenuLayer::gameKey(KeyText typed) { return plain_ ? menu_.gameKey(screen(), typed) : typed; }

bool MenuLayer::takePadKey(KeyText key) {
    KeyPress press;
    press.text = key;
    press.fromPad = true;
    const KeyOutcome outcome = menu_.keyPress(press, screen());
    after();
    return outcome.taken;
}

void MenuLayer::overlay(ShownPicture& picture) {
    const Screen* shown = live_.screen();
    if (shown == nullptr) return;
    // When the menu draws nothing, the picture keeps its pixels and colours.
    if (!menu_.overlay(picture.pixels, over_)) return;
    picture.pixels = over_;
    const auto colours = overlayColours(shown->mode(), shown->background(), shown->palette());
    // Pixels and colours change together, since the overlay's colour numbers need these entries.
    std::copy(colours.begin(), colours.end(), picture.colours.begin());
}

}  // namespace quorevan::host
