#pragma once

#include "images/Sprites.hpp"
#include "platform/Host.hpp"
#include "platform/Keyboard.hpp"
#include "platform/Rng.hpp"
#include "platform/Screen.hpp"
#include "platform/Speaker.hpp"

namespace quorevan {

// What lives for the whole run: the PC's devices, the generator and the built images.
struct Machine {
    explicit Machine(Host& h, std::size_t typeAhead = 0) : host(h), speaker(h), keyboard(typeAhead) {}

    Host& host;
    Screen screen;
    Speaker speaker;
    Keyboard keyboard;
    Rng rng;
    Sprites sprites;

    // One read of a loop that waits for a key: the text (empty too) is stored before an
    // empty queue hands the wait to the host, so a run that ends there leaves it in place.
    void waitingInkey(KeyText& into) {
        into = keyboard.inkey();
        if (into.empty()) host.awaitKey();
    }
};

// The three tunes a game plays in the background.
inline constexpr std::string_view tuneLow = "O0 A B C D A B C D";
inline constexpr std::string_view tuneMid = "O1 A B C D A B C D";
inline constexpr std::string_view tuneHigh = "O2 A B C D A B C D";

}  // namespace quorevan
