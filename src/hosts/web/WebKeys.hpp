#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>

#include "platform/KeyText.hpp"

namespace quorevan::web {

// The key text of a browser key that types no character, by its KeyboardEvent `key` name:
// Enter, Escape, Backspace, Tab, the cursor block, F1-F10. The browser has already applied
// Num Lock, so the keypad arrives as digits or as the cursor keys. Nothing for other keys.
std::optional<KeyText> namedKeyText(std::string_view keyName);

// Which of the game's keys the screen at hand takes, for an on-screen pad.
enum class Pad { none, question, anyKey, play, gameOver };

// Follows the screens from the keys the game reads, so a touch screen can show the right
// keys. It only watches: the keyboard queue is the game's, and the page merely mirrors it.
class PadTracker {
public:
    Pad pad() const { return pad_; }
    // A key went into the keyboard queue.
    void typed(KeyText key) { unread_.push_back(key); }
    // The queue now holds `waiting` keys: the ones before them were read, in order.
    void read(std::size_t waiting);
    void programBegins() { pad_ = Pad::question; }
    void gameBegins() { pad_ = Pad::play; }
    void gameEnds() { pad_ = Pad::gameOver; }

private:
    void apply(KeyText key);

    Pad pad_ = Pad::none;
    std::deque<KeyText> unread_;
};

}  // namespace quorevan::web
