#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hosts/common/keys/Gamepad.hpp"
#include "hosts/common/keys/KeyBindings.hpp"
#include "hosts/common/live/PortLayer.hpp"
#include "hosts/common/menu/Help.hpp"
#include "hosts/common/menu/KeysPage.hpp"
#include "hosts/common/menu/PortScreen.hpp"
#include "hosts/common/picture/Geometry.hpp"
#include "hosts/common/settings/Choices.hpp"
#include "hosts/common/sound/SpeakerFilter.hpp"
#include "platform/KeyText.hpp"
#include "platform/Screen.hpp"

namespace quorevan::host {

struct KeyOutcome {
    bool taken = false;  // the port's: it never reaches the game
    KeyText give;        // otherwise the key the game gets (after the player's bindings)
    friend bool operator==(const KeyOutcome&, const KeyOutcome&) = default;
};

// A game of the hall of fame as its page lists it: rank, score and rating on its line (at most
// 36 characters), and for the one chosen its sectors, colours and date below.
struct MenuHallLine {
    std::string line;
    std::string detail;
};

// What the host is asked to do.
struct MenuAction {
    enum class Kind : std::uint8_t {
        quit,    // end the run as closing the window does
        choice,  // apply and keep the choice of settings key `choice`, its new value in choices()
        keys,    // the key bindings changed: use and keep bindings()
        watch,   // watch the hall of fame's entry `entry`
        pad,     // the pad map changed: `button` on `screen` now types what choices().padMap says
    };
    Kind kind = Kind::quit;
    std::string_view choice = {};
    int entry = 0;
    PadScreen screen = PadScreen::question;
    PadButton button = PadButton::a;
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
    static constexpr std::int64_t startHoldNanoseconds = 1'000'000'000;
    static constexpr int volumeStep = volumeStepPercent;

    // The player's choices, its key bindings among them: the menu changes them itself, by the
    // choices' table, and the host applies and keeps what changed.
    explicit PortMenu(Choices choices);

    // A key down on the keyboard (or typed by a gamepad): the port's, or what the game gets.
    KeyOutcome keyPress(const KeyPress& key, PortScreen screen);
    // The key the game gets for one typed plain on `screen`: the player's binding, the one
    // place it is applied; none for a key bound to none.
    std::optional<KeyText> gameKey(PortScreen screen, KeyText typed) const;

    // A gamepad button (gamepads told apart by `pad`): the changes to hand to that pad's
    // Gamepad now, in order. Start is held back until it is let go, or opens the menu once held
    // for startHoldNanoseconds; Guide opens the menu. On the keys page, waiting for a key, a
    // button (but Back and Guide, which give up) is bound to the line's action. Keys the Gamepad then types go to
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
    const Choices& choices() const { return choices_; }
    // A choice changed elsewhere (F11 toggled fullscreen): the menu shows it.
    void setChoices(const Choices& choices);
    const KeyBindings& bindings() const { return keys_.bindings(); }
    // Where the hall of fame's entries come from, a line each (at most 36 characters), best
    // first; asked whenever its page opens.
    void setHallOfFame(std::function<std::vector<MenuHallLine>()> entries) { hallOfFame_ = std::move(entries); }
    // Said by the hook when the hall cannot be read (damaged, unreadable): the page shows why,
    // not that no game was kept.
    void hallOfFameTrouble(std::string why) { hallTrouble_ = std::move(why); }

    // What is up, for the host's tests and title: nothing, PAUSED, the menu or one of its pages.
    enum class Page : std::uint8_t { paused, main, keys, help, hallOfFame };
    std::optional<Page> page() const { return pages_.empty() ? std::nullopt : std::optional<Page>(pages_.back()); }
    // The main page's lines: a choice by its settings key, or where the line goes.
    enum class Go : std::uint8_t { resume, choice, keys, help, hallOfFame, quit };
    struct Line {
        std::string_view label;
        Go go = Go::choice;
        std::string_view choice = {};  // the choice's settings key
        int slider = 0;                // a gauge up to this, moved by left and right only; 0: none
    };
    static std::span<const Line> lines();
    // The line chosen, by its label.
    std::string_view item() const { return lines()[static_cast<std::size_t>(item_)].label; }
    int helpPage() const { return helpPage_; }
    // The hall of fame's page as it was opened.
    const std::vector<MenuHallLine>& hall() const { return hall_; }

private:
    enum class Move : std::uint8_t { none, up, down, left, right, home, end, pageUp, pageDown, pick, back, clear };
    static Move moveOf(KeyText text);

    void open(Page page, PortScreen screen);
    void push(Page page);
    void back();
    void closeAll();
    void changed() { ++revision_; }
    void choose(const Line& line, int by);
    void onMain(Move move);
    void onHelp(Move move);
    void onHall(Move move);
    void onKeys(Move move, KeyText key);
    void keysChanged();
    int hallFirst() const;

    void drawPaused(class Canvas& canvas) const;
    void drawMain(Canvas& canvas) const;
    void drawKeys(Canvas& canvas) const;
    void drawHelp(Canvas& canvas) const;
    void drawHall(Canvas& canvas) const;

    Choices choices_;
    KeysPage keys_;
    PadMap navigation_;
    std::vector<Page> pages_;
    PortScreen screen_ = PortScreen::question;
    int item_ = 0;
    std::vector<HelpPage> help_;
    int helpPage_ = 0;
    std::vector<MenuHallLine> hall_;
    int hallItem_ = 0;
    std::string hallTrouble_;
    std::function<std::vector<MenuHallLine>()> hallOfFame_;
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
