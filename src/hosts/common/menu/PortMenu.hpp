#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/keys/Gamepad.hpp"
#include "hosts/common/keys/KeyBindings.hpp"
#include "hosts/common/menu/Help.hpp"
#include "hosts/common/menu/KeysPage.hpp"
#include "hosts/common/menu/PortScreen.hpp"
#include "hosts/common/picture/Geometry.hpp"
#include "hosts/common/settings/Choices.hpp"
#include "hosts/common/sound/SpeakerFilter.hpp"
#include "platform/KeyText.hpp"
#include "platform/Screen.hpp"

namespace quorevan::host {

// A key pressed, as every host can tell it.
struct PortKeyPress {
    // What the PC's keyboard types for it: a character, or a zero and a scan code (pcKeyText);
    // for a letter held with Ctrl, the letter. Empty for a key the PC typed nothing for.
    KeyText text;
    bool pause = false;  // the Pause key
    bool ctrl = false;
    bool alt = false;
    // The desktop's own repeat of a held key: worth sending only while the port suspends the
    // game (the menu moves on with it); the game has the PC's repeat instead.
    bool repeat = false;
    // Typed by a gamepad through its map: the keyboard's bindings leave it alone, and the
    // port's keys are the gamepad's own (Start held, Guide).
    bool fromPad = false;
};

struct KeyOutcome {
    bool taken = false;  // the port's: it never reaches the game
    KeyText give;        // otherwise the key the game gets (after the player's bindings)
    friend bool operator==(const KeyOutcome&, const KeyOutcome&) = default;
};

// The player's choices the menu shows and changes; the host applies and keeps them.
// Its defaults are the player's choices' own.
struct MenuChoices {
    int volume = Choices{}.volume;
    bool mute = Choices{}.mute;
    Speaker speaker = Choices{}.speaker;
    Scaling scaling = Choices{}.scaling;
    bool fullscreen = Choices{}.fullscreen;
    friend bool operator==(const MenuChoices&, const MenuChoices&) = default;
};
enum class MenuChoice : std::uint8_t { volume, mute, speaker, scaling, fullscreen };

// What the host is asked to do.
struct MenuAction {
    enum class Kind : std::uint8_t {
        quit,    // end the run as closing the window does
        choice,  // apply and keep `choice`, whose new value is in choices()
        keys,    // the key bindings changed: use and keep bindings()
        watch,   // watch the hall of fame's entry `entry`
    };
    Kind kind = Kind::quit;
    MenuChoice choice = MenuChoice::volume;
    int entry = 0;
    friend bool operator==(const MenuAction&, const MenuAction&) = default;
};

// The port's own layer over the game: its menu (Esc, or a gamepad's Start held or Guide),
// help (F1), a visible pause (Pause) and quit (Ctrl+Q), and the player's key bindings. Every
// key press reaches it before the game; while it shows anything the game is suspended, as
// when the window is hidden. It needs no device: the host feeds it keys, gamepad buttons and
// the time, and asks what to show and do.
class PortMenu {
public:
    // Start held this long opens the menu; a shorter press is the Start button the game knows,
    // sent when it is let go.
    static constexpr std::int64_t startHoldNanoseconds = 500'000'000;
    static constexpr int volumeStep = 5;

    PortMenu(MenuChoices choices, KeyBindings bindings);

    // A key down on the keyboard (or typed by a gamepad): the port's, or what the game gets.
    KeyOutcome keyPress(const PortKeyPress& key, PortScreen screen);

    // A gamepad button (gamepads told apart by `pad`): the changes to hand to that pad's
    // Gamepad now, in order. Start is held back until it is let go, or opens the menu once held
    // for startHoldNanoseconds; Guide opens the menu. Keys the Gamepad then types go to
    // keyPress with fromPad, through padMap().
    struct PadChange {
        PadButton button;
        bool down;
        friend bool operator==(const PadChange&, const PadChange&) = default;
    };
    std::vector<PadChange> padButton(int pad, PadButton button, bool down, std::int64_t now, PortScreen screen);
    void padGone(int pad);
    // The time has come to `now` (for Start held).
    void tick(std::int64_t now);
    // When tick next has something to do; none while no Start is held.
    std::optional<std::int64_t> nextDeadline() const;
    // The map the Gamepad reads through: the player's, or the menu's own while it is up (the
    // D-pad and stick move, A picks, B, Back, Start and Guide go back, X clears).
    const PadMap& padMap(const PadMap& players) const { return pages_.empty() ? players : navigation_; }

    // Open from outside (the page's own buttons, say).
    void openMenu(PortScreen screen);
    // A tap (a finger, a mouse) on the picture at the game's pixel (x, y) while something is up:
    // a row of the menu or the hall of fame chooses it as Return there would, the volume and
    // scaling rows step by the half tapped, help and the keys page's screens turn by the side
    // tapped, a keys line tapped is chosen and tapped again takes a key, and a tap off the panel
    // or on its closing lines goes back (a key being taken is given up). False when nothing is
    // up.
    bool tap(int x, int y);
    void openHelp(PortScreen screen);
    void pause(PortScreen screen);

    // The menu, help or PAUSED is up: the game is suspended.
    bool suspends() const { return !pages_.empty(); }
    // Draws what is up over the picture, dimmed, into `into` (colour numbers of
    // overlayColours); false, drawing nothing, when nothing is up.
    bool overlay(const Screen::Pixels& picture, Screen::Pixels& into) const;
    // Changes whenever what overlay draws does.
    std::uint64_t revision() const { return revision_; }

    std::vector<MenuAction> takeActions();
    const MenuChoices& choices() const { return choices_; }
    // A choice changed elsewhere (F11 toggled fullscreen): the menu shows it.
    void setChoices(const MenuChoices& choices);
    const KeyBindings& bindings() const { return keys_.bindings(); }
    // Where the hall of fame's entries come from, a line each (at most 36 characters), best
    // first; asked whenever its page opens.
    void setHallOfFame(std::function<std::vector<std::string>()> entries) { hallOfFame_ = std::move(entries); }
    // Said by the hook when the hall cannot be read (damaged, unreadable): the page shows why,
    // not that no game was kept.
    void hallOfFameTrouble(std::string why) { hallTrouble_ = std::move(why); }

    // What is up, for the host's tests and title: nothing, PAUSED, the menu or one of its pages.
    enum class Page : std::uint8_t { paused, main, keys, help, hallOfFame };
    std::optional<Page> page() const { return pages_.empty() ? std::nullopt : std::optional<Page>(pages_.back()); }
    enum class Item : std::uint8_t { resume, volume, mute, speaker, scaling, fullscreen, keys, help, hallOfFame, quit };
    static constexpr int items = 10;
    Item item() const { return static_cast<Item>(item_); }
    int helpPage() const { return helpPage_; }

private:
    enum class Move : std::uint8_t { none, up, down, left, right, home, end, pageUp, pageDown, pick, back, clear };
    static Move moveOf(const PortKeyPress& key);

    void open(Page page, PortScreen screen);
    void push(Page page);
    void back();
    void closeAll();
    void changed() { ++revision_; }
    void choose(MenuChoice choice);
    void onMain(Move move);
    void onHelp(Move move);
    void onHall(Move move);
    void onKeys(Move move, const PortKeyPress& key);
    int hallFirst() const;

    void drawPaused(class Canvas& canvas) const;
    void drawMain(Canvas& canvas) const;
    void drawKeys(Canvas& canvas) const;
    void drawHelp(Canvas& canvas) const;
    void drawHall(Canvas& canvas) const;

    MenuChoices choices_;
    KeysPage keys_;
    PadMap navigation_;
    std::vector<Page> pages_;
    PortScreen screen_ = PortScreen::question;
    int item_ = 0;
    std::vector<HelpPage> help_;
    int helpPage_ = 0;
    std::vector<std::string> hall_;
    int hallItem_ = 0;
    std::string hallTrouble_;
    std::function<std::vector<std::string>()> hallOfFame_;
    std::vector<MenuAction> actions_;
    std::uint64_t revision_ = 0;

    struct Pad {
        std::optional<std::int64_t> startAt;  // Start held since, not yet sent
        PortScreen startScreen = PortScreen::question;
        std::array<bool, padButtons> swallowed{};  // downs taken, whose ups go too
    };
    std::map<int, Pad> pads_;
};

}  // namespace quorevan::host
