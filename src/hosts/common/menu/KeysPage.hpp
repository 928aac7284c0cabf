#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/keys/KeyBindings.hpp"
#include "hosts/common/menu/GameKeys.hpp"

namespace quorevan::host {

// The menu's page of keys: one screen at a time, a line for each of the game's actions there
// with the keys that do it, and a last line that gives the screen its own keys back. A key
// is added to an action by pressing it.
class KeysPage {
public:
    // The screens the page shows, in its order (any key leaves the instruction page: nothing
    // to choose there).
    static constexpr std::array<PadScreen, 3> screens = {PadScreen::play, PadScreen::question, PadScreen::gameOver};

    explicit KeysPage(KeyBindings bindings) : bindings_(std::move(bindings)) {}

    const KeyBindings& bindings() const { return bindings_; }
    PadScreen screen() const { return screens[screen_]; }
    // The lines: the screen's actions, then "the game's keys".
    std::size_t lines() const { return gameActions(screen()).size() + 1; }
    std::size_t line() const { return line_; }
    bool onResetLine() const { return line_ + 1 == lines(); }
    // The keys that do each action now.
    std::vector<std::vector<KeyText>> keys() const { return keysOfActions(screen(), bindings_); }
    bool capturing() const { return capturing_; }
    // A line of its own to show, after a key that could not be taken; empty for none.
    const std::string& note() const { return note_; }

    void start() {
        screen_ = 0;
        line_ = 0;
        capturing_ = false;
        note_.clear();
    }
    void nextScreen(int by);
    void moveLine(int by);
    void firstLine() { line_ = 0; }
    void lastLine() { line_ = lines() - 1; }
    // Return on a line: wait for a key for its action, or give the screen its own keys back.
    // True when the bindings changed.
    bool pick();
    // The key pressed while waiting: it now does the action (a key the action is the game's own
    // for is simply its own again). True when the bindings changed; Esc gives up.
    bool capture(KeyText pressed);
    // A gamepad's button pressed while waiting: the game's key it is to type for the line's
    // action on this screen (the pad's map takes it); none when nothing waits.
    std::optional<KeyText> capturePad();
    // The action of the line has only its own keys again, and they are its own. True when the
    // bindings changed.
    bool clearLine();

private:
    KeyBindings bindings_;
    std::size_t screen_ = 0;
    std::size_t line_ = 0;
    bool capturing_ = false;
    std::string note_;
};

}  // namespace quorevan::host
