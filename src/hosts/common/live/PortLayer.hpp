#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hosts/common/picture/Shown.hpp"
#include "platform/KeyText.hpp"

namespace quorevan::host {

// A key going down, as a port layer hears it before the game does: the key by a name of its
// own (a key name as scripts give them, "q", "escape", "return", "f1", "up", or one the PC
// never typed: "f11", "f12", "printscreen", "pause"; letters in lower case), the modifiers
// held, and the PC key text it types, if that is known at the press. The same for every host.
struct KeyPress {
    std::string name;
    std::optional<KeyText> text;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    // The platform's own repeat of a key held: heard only while the run stands still (a menu
    // moves on with it); the game has the PC's repeat instead.
    bool repeat = false;
    // Typed by a gamepad through its map: the keyboard's bindings leave it alone, and the
    // port's keys are the gamepad's own (Start held, Guide).
    bool fromPad = false;
};

// A key's name for a port layer: the script's name of the PC key text it types, if any, else
// the platform's own name for the key; in lower case either way ("Q" and "q" are "q").
std::string portKeyName(const std::optional<KeyText>& text, std::string_view platformName);

// What the port adds around the game (fullscreen, screenshots, a watched script's viewer, a
// menu), between the live host and the player. Every layer hears every key press first; none
// of what it takes reaches the game. While any layer suspends the run, it stands still exactly
// as when the window is hidden: no frames, no sound clock, tones waiting wait, and no key
// reaches the game.
class PortLayer {
public:
    virtual ~PortLayer() = default;

    // True takes the key: it never reaches the game (its text neither), and still ends the
    // repeat of the key held before it.
    virtual bool takeKey(const KeyPress&) { return false; }
    // The key the game gets for one the player typed (a binding of the player's): itself,
    // another, or none. Asked only of keys that reach the game.
    virtual std::optional<KeyText> gameKey(KeyText typed) { return typed; }
    // A key a gamepad types, before the game hears it; true takes it. Asked even while the
    // run stands still, so a menu can be moved with a pad.
    virtual bool takePadKey(KeyText) { return false; }
    // A key heard down went up.
    virtual void keyReleased(const KeyPress&) {}
    // While true, the player's keys (pads included) are the port's alone: none reaches the game.
    virtual bool keepsKeys() const { return false; }
    // While true, the run stands still (a menu, a pause).
    virtual bool suspends() const { return false; }
    // The run's time has come to `runNanoseconds` (a button held long enough opens a menu).
    virtual void tick(std::int64_t /*runNanoseconds*/) {}
    // When tick next has something to do, in the run's time; none while nothing waits.
    virtual std::optional<std::int64_t> nextTick() const { return std::nullopt; }
    // Once true, the run ends, as when the window is closed.
    virtual bool quitRequested() const { return false; }
    // Just before a picture is shown: draws over a copy of it (colour numbers from 4 on are the
    // port's own, with their colours set here).
    virtual void overlay(ShownPicture&) {}
};

}  // namespace quorevan::host
