#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "hosts/common/live/LiveHost.hpp"
#include "hosts/common/live/PortLayer.hpp"
#include "hosts/common/menu/PortMenu.hpp"

namespace quorevan::host {

// The port's menu as a layer of the live host, the same for every front end: it hears every key
// first, suspends the run while anything of it is up, draws it over the dimmed picture, types the
// player's bindings for the keys the game gets, and ends the run on Ctrl+Q or the menu's quit.
// What it asks of the front end (apply and keep a choice, keep the bindings, watch an entry)
// goes through the hooks, called as the key that asked for it comes.
class MenuLayer final : public PortLayer {
public:
    struct Hooks {
        // Apply the choice of settings key `key`, whose new value is in the choices, at once,
        // and keep it.
        std::function<void(std::string_view key, const Choices& choices)> choice;
        // Use and keep the bindings.
        std::function<void(const KeyBindings& bindings)> keys;
        // Watch the hall of fame's entry.
        std::function<void(int entry)> watch;
        // Use and keep the pad map, whose `button` on `screen` changed.
        std::function<void(PadScreen screen, PadButton button, const PadMap& map)> pad;
    };

    MenuLayer(LiveHost& live, Choices choices, Hooks hooks);

    // While true, a script plays: the keys are the viewer's, and no binding applies.
    void watchingWhen(std::function<bool()> watching) { watching_ = std::move(watching); }
    void onWatch(std::function<void(int entry)> watch) { hooks_.watch = std::move(watch); }
    PortMenu& menu() { return menu_; }
    const PortMenu& menu() const { return menu_; }
    PortScreen screen() const;
    // The menu opened from outside (the page's own buttons): the actions it asks are done here.
    void after();

    bool takeKey(const KeyPress& press) override;
    std::optional<KeyText> gameKey(KeyText typed) override;
    bool takePadKey(KeyText key) override;
    bool suspends() const override { return menu_.suspends(); }
    // Start held long enough opens the menu.
    void tick(std::int64_t runNanoseconds) override { menu_.tick(runNanoseconds); }
    std::optional<std::int64_t> nextTick() const override { return menu_.nextDeadline(); }
    bool quitRequested() const override { return quit_; }
    void overlay(ShownPicture& picture) override;

private:
    LiveHost& live_;
    PortMenu menu_;
    Hooks hooks_;
    std::function<bool()> watching_;
    // The last press's modifiers: its text, if it follows, is bound only when pressed plain.
    bool plain_ = true;
    bool quit_ = false;
    Screen::Pixels over_{};
};

}  // namespace quorevan::host
