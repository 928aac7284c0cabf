/*
 * Keeps a stack of pages over the game and decides for each key, pad button and tap whether the
 * port or the game gets it. An empty stack means that nothing is up; otherwise the last page is
 * the one drawn and the one that takes input. Keys are turned into moves and handed to that page's
 * handler, and taps mostly end in the same handlers by way of made-up moves. What the host must
 * carry out is queued until takeActions fetches it, while each change to the display raises the
 * revision. Pad buttons are settled first by padButton, and those it lets through come back as
 * keys typed by a pad.
 */
#include "hosts/common/menu/PortMenu.hpp"

#include <algorithm>

#include "hosts/common/keys/PcKeys.hpp"
#include "hosts/common/menu/Canvas.hpp"
#include "hosts/script/KeyNames.hpp"

namespace quorevan::host {

namespace {

const KeyText escapeKey = pcKeyText(PcKey::escape);
const KeyText helpKey = pcKeyText(PcKey::f1);

// The map is the same for each pad screen, so the menu is steered alike wherever the game stands.
// B, Back, Start and Guide all type Escape, which keyPress also accepts from a pad to give up a
// capture.
PadMap navigationPadMap() {
    PadMap map;
    for (int s = 0; s < padScreens; ++s) {
        const auto screen = static_cast<PadScreen>(s);
        map.set(screen, PadButton::up, pcKeyText(PcKey::up));
        map.set(screen, PadButton::down, pcKeyText(PcKey::down));
        map.set(screen, PadButton::left, pcKeyText(PcKey::left));
        map.set(screen, PadButton::right, pcKeyText(PcKey::right));
        map.set(screen, PadButton::a, pcKeyText(PcKey::enter));
        map.set(screen, PadButton::x, pcKeyText(PcKey::del));
        for (const PadButton b : {PadButton::b, PadButton::back, PadButton::start, PadButton::guide})
            map.set(screen, b, escapeKey);
    }
    return map;
}

// A choice as the menu shows it: the settings file's word, in capitals, yes and no as ON and OFF.
std::string shownValue(const Choices& choices, std::string_view key) {
    std::string text = choiceText(choices, key);
    if (text == "yes") return "ON";
    if (text == "no") return "OFF";
    for (char& c : text) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return text;
}

std::string_view screenTitle(PadScreen screen) {
    switch (screen) {
        case PadScreen::question: return "THE COLOUR QUESTION";
        case PadScreen::instructions: return "THE INSTRUCTIONS";
        case PadScreen::play: return "IN PLAY";
        case PadScreen::gameOver: break;
    }
    return "GAME OVER";
}

using Go = PortMenu::Go;
// The order here is the order on the page: item_ indexes this table, drawMain puts line i on row
// mainFirstItem + i, and tap reckons back from the row. The ten lines fill rows 7 to 16 and the
// hints start on row 18, so there is room for one more.
constexpr PortMenu::Line mainLines[] = {
    {"RESUME", Go::resume},
    {"VOLUME", Go::choice, "volume", maxVolumePercent},
    {"MUTE", Go::choice, "mute"},
    {"SPEAKER", Go::choice, "speaker"},
    {"SCALING", Go::choice, "scaling"},
    {"FULLSCREEN", Go::choice, "fullscreen"},
    {"KEYS", Go::keys},
    {"HELP", Go::help},
    {"HALL OF FAME", Go::hallOfFame},
    {"QUIT", Go::quit},
};
constexpr int items = static_cast<int>(std::size(mainLines));

// The text a key gives the menu: its own, or for a printable key whose text is still to come
// (and for Ctrl+Q), the key itself, unshifted, as its name says.
KeyText textOf(const KeyPress& key, bool menuUp) {
    if (key.text) return *key.text;
    // With nothing up, a plain key without text stays empty, and keyPress lets it by; its text
    // comes as a press of its own.
    if (!menuUp && !key.ctrl) return {};
    const KeyText named = script::keyNamed(key.name);
    return named.length == 1 ? named : KeyText{};
}

// Where the pages stand, in text cells.
constexpr int mainTop = 4, mainBottom = 21, mainLeft = 7, mainRight = 34;
constexpr int mainFirstItem = 7;
constexpr int wideTop = 2, wideBottom = 24, wideLeft = 2, wideRight = 39;
constexpr int keysFirstLine = 6, keysColumn = 18;
constexpr int helpFirstLine = 4;
// Fifteen entries from row 5 end on row 19, above the chosen entry's detail on row 21.
constexpr int hallFirstLine = 5, hallLines = 15;

// The remainder of a negative number is negative in C++, hence the added count: up from item 0 of
// 10 gives -1, then 9, and stays 9; down from item 9 gives 10, then 0. The count must not be zero.
int wrapped(int value, int by, int count) { return ((value + by) % count + count) % count; }

}  // namespace

// keys_ reads the member choices_, not the parameter, which has been moved from by then. This
// needs choices_ to be declared before keys_ in the class.
PortMenu::PortMenu(Choices choices)
    : choices_(std::move(choices)), keys_(choices_.keys), navigation_(navigationPadMap()) {}

std::span<const PortMenu::Line> PortMenu::lines() { return mainLines; }

// A screen with no game screen of its own has no bindings, so the key passes unchanged. An empty
// result means that the game must get nothing at all.
std::optional<KeyText> PortMenu::gameKey(PortScreen screen, KeyText typed) const {
    const auto game = gameScreen(screen);
    if (!game) return typed;
    return keys_.bindings().gameKey(*game, typed);
}

// Keys without a move give none, which the pages' handlers ignore; the paused page looks at the
// key itself and so still plays on.
PortMenu::Move PortMenu::moveOf(KeyText t) {
    if (t == escapeKey) return Move::back;
    if (t == pcKeyText(PcKey::enter) || t.is(' ')) return Move::pick;
    if (t == pcKeyText(PcKey::up)) return Move::up;
    if (t == pcKeyText(PcKey::down)) return Move::down;
    if (t == pcKeyText(PcKey::left)) return Move::left;
    if (t == pcKeyText(PcKey::right)) return Move::right;
    if (t == pcKeyText(PcKey::home)) return Move::home;
    if (t == pcKeyText(PcKey::end)) return Move::end;
    if (t == pcKeyText(PcKey::pageUp)) return Move::pageUp;
    if (t == pcKeyText(PcKey::pageDown)) return Move::pageDown;
    if (t == pcKeyText(PcKey::del) || t == pcKeyText(PcKey::backspace)) return Move::clear;
    return Move::none;
}

// The old stack goes first, so going back from a page opened here leads to the game. The screen is
// stored before push because the help pages are built from it.
void PortMenu::open(Page page, PortScreen screen) {
    screen_ = screen;
    pages_.clear();
    push(page);
}

// Each page starts afresh here, so one reached again by back() keeps its state: help closed over
// the menu leaves the same line chosen.
void PortMenu::push(Page page) {
    switch (page) {
        case Page::main: item_ = 0; break;
        case Page::keys: keys_.start(); break;
        case Page::help:
            help_ = helpPages(screen_, keys_.bindings());
            helpPage_ = 0;
            break;
        case Page::hallOfFame:
            // Cleared before the hook runs, since the hook may report its trouble during the call;
            // clearing afterwards would lose the reason. With no hook set the list is simply
            // empty.
            hallTrouble_.clear();
            hall_ = hallOfFame_ ? hallOfFame_() : std::vector<MenuHallLine>{};
            hallItem_ = 0;
            break;
        case Page::paused: break;
    }
    pages_.push_back(page);
    changed();
}

// Taking off the last page leaves the stack empty, and with that the game goes on.
void PortMenu::back() {
    if (!pages_.empty()) pages_.pop_back();
    changed();
}

void PortMenu::closeAll() {
    pages_.clear();
    changed();
}

void PortMenu::openMenu(PortScreen screen) { open(Page::main, screen); }
void PortMenu::openHelp(PortScreen screen) { open(Page::help, screen); }
void PortMenu::pause(PortScreen screen) { open(Page::paused, screen); }

// The bindings in the choices passed in are set aside: the keys page holds the current ones, and
// they are copied back over them.
void PortMenu::setChoices(const Choices& choices) {
    choices_ = choices;
    choices_.keys = keys_.bindings();
    changed();
}

// The swap leaves the queue empty, so an action is handed out once, in the order it was queued.
std::vector<MenuAction> PortMenu::takeActions() {
    std::vector<MenuAction> taken;
    taken.swap(actions_);
    return taken;
}

// The setting's text is compared before and after the step, so a step that alters nothing makes
// the host apply nothing and causes no redraw.
void PortMenu::choose(const Line& line, int by) {
    const ChoiceEntry* entry = choiceWithKey(line.choice);
    if (entry == nullptr || entry->step == nullptr) return;
    const std::string before = choiceText(choices_, line.choice);
    entry->step(choices_, by);
    if (choiceText(choices_, line.choice) == before) return;
    // The action holds only a view of the settings key. It stays valid in the queue because it
    // points into the constant table of lines.
    actions_.push_back({MenuAction::Kind::choice, line.choice, 0});
    changed();
}

// The order of the tests matters: quit comes first whatever is up, then the keys that open a page
// or go to the game, then a capture on the keys page, and only then is a key read as a move.
KeyOutcome PortMenu::keyPress(const KeyPress& press, PortScreen screen) {
    constexpr KeyOutcome taken{true, {}};
    struct {
        KeyText text;
        bool pause, ctrl, alt, repeat, fromPad;
    } const key{
        textOf(press, !pages_.empty()), press.name == "pause", press.ctrl, press.alt, press.repeat, press.fromPad};
    // Ctrl+Q may come as the letter or as a control character, so both count. A repeat is taken
    // but queues nothing, so holding the keys asks to quit once.
    if (key.ctrl && !key.fromPad && (key.text.is('q') || key.text.is('Q') || key.text.is(17))) {
        if (!key.repeat) actions_.push_back({MenuAction::Kind::quit, {}, 0});
        return taken;
    }
    if (pages_.empty()) {
        // A pad's key goes to the game as it is, without the keyboard bindings, and its Escape
        // does not open the menu from here.
        if (key.fromPad) return {false, key.text};
        if (key.pause || key.text == escapeKey || key.text == helpKey) {
            // Repeats are taken without opening anything. Esc held down after it closed the menu
            // would otherwise open it again at once, or leak into the game.
            if (!key.repeat) open(key.pause ? Page::paused : key.text == escapeKey ? Page::main : Page::help, screen);
            return taken;
        }
        // Combinations with Ctrl or Alt skip the bindings, which are for keys typed plain.
        if (key.ctrl || key.alt || key.text.empty()) return {false, key.text};
        const auto to = gameKey(screen, key.text);
        // A key bound to none is reported as taken, so the game never sees it.
        if (!to) return taken;
        return {false, *to};
    }

    // Something is up: every key is the port's.
    if (key.text.empty() && !key.pause) return taken;  // its text, if any, follows
    const Page page = pages_.back();
    // A capture is served before the moves, so that an arrow or Return reaches it as a key to
    // bind. Repeats are left out because the Return that began the capture may still be held.
    if (page == Page::keys && keys_.capturing()) {
        // The keyboard's keys are bound; a gamepad can only give up.
        if (key.fromPad ? key.text == escapeKey : !key.repeat && !key.pause && !key.ctrl && !key.alt)
            onKeys(Move::none, key.text);
        return taken;
    }
    if (key.pause) {
        if (!key.repeat) closeAll();
        return taken;
    }
    const Move move = moveOf(key.text);
    const bool repeatable = move == Move::up || move == Move::down || move == Move::left || move == Move::right ||
                            move == Move::pageUp || move == Move::pageDown;
    // Only steps and page turns repeat. Esc held down would otherwise close one page after
    // another, and Return would go on picking.
    if (key.repeat && !repeatable) return taken;
    switch (page) {
        case Page::paused:
            // As the PC's own Pause key: the next key plays on, and goes no further.
            if (key.text == escapeKey) {
                // The menu takes the place of PAUSED in the stack instead of lying on top of it,
                // so PAUSED does not come back later.
                pages_.back() = Page::main;
                item_ = 0;
                changed();
            } else if (key.text == helpKey) {
                // PAUSED is taken off before help goes up, so leaving help plays on instead of
                // pausing again.
                pages_.pop_back();
                push(Page::help);
            } else {
                closeAll();
            }
            break;
        case Page::main:
            if (key.text == helpKey) {
                push(Page::help);
                break;
            }
            onMain(move);
            break;
        case Page::keys: onKeys(move, key.text); break;
        case Page::help:
            if (key.text == helpKey) break;
            onHelp(move);
            break;
        case Page::hallOfFame: onHall(move); break;
    }
    return taken;
}

void PortMenu::onMain(Move move) {
    const Line& line = mainLines[static_cast<std::size_t>(item_)];
    switch (move) {
        case Move::back: closeAll(); return;
        case Move::up: item_ = wrapped(item_, -1, items); break;
        case Move::down: item_ = wrapped(item_, 1, items); break;
        case Move::home:
        case Move::pageUp: item_ = 0; break;
        case Move::end:
        case Move::pageDown: item_ = items - 1; break;
        case Move::left:
        case Move::right:
        case Move::pick:
            if (line.go == Go::choice) {
                // Return steps a plain choice forward by 1, as Right does, but leaves a line with
                // a gauge alone: on MUTE it acts, on VOLUME it does nothing. The return skips
                // changed() below, as choose calls it when the value moved.
                if (move != Move::pick || line.slider == 0) choose(line, move == Move::left ? -1 : 1);
                return;
            }
            if (move != Move::pick) return;
            switch (line.go) {
                case Go::resume: closeAll(); return;
                case Go::keys: push(Page::keys); return;
                case Go::help: push(Page::help); return;
                case Go::hallOfFame: push(Page::hallOfFame); return;
                case Go::quit: actions_.push_back({MenuAction::Kind::quit, {}, 0}); return;
                case Go::choice: return;
            }
            return;
        default: return;
    }
    changed();
}

// The bindings are copied into choices_ before the action is queued, so that the host finds the
// same keys in choices() and bindings().
void PortMenu::keysChanged() {
    choices_.keys = keys_.bindings();
    actions_.push_back({MenuAction::Kind::keys, {}, 0});
}

void PortMenu::onKeys(Move move, KeyText key) {
    // During a capture only the key counts and the move is ignored. The page is redrawn even when
    // nothing was bound, as its prompt or note may differ.
    if (keys_.capturing()) {
        if (keys_.capture(key)) keysChanged();
        changed();
        return;
    }
    switch (move) {
        case Move::back: back(); return;
        case Move::up: keys_.moveLine(-1); break;
        case Move::down: keys_.moveLine(1); break;
        case Move::home:
        case Move::pageUp: keys_.firstLine(); break;
        case Move::end:
        case Move::pageDown: keys_.lastLine(); break;
        case Move::left: keys_.nextScreen(-1); break;
        case Move::right: keys_.nextScreen(1); break;
        case Move::pick:
            if (keys_.pick()) keysChanged();
            break;
        case Move::clear:
            if (keys_.clearLine()) keysChanged();
            break;
        default: return;
    }
    changed();
}

// Help stops at both ends where the menu's lines wrap: with five pages, Down on index 4 gives the
// smaller of 5 and 4, and so stays.
void PortMenu::onHelp(Move move) {
    const int count = static_cast<int>(help_.size());
    switch (move) {
        case Move::back: back(); return;
        case Move::left:
        case Move::up:
        case Move::pageUp: helpPage_ = std::max(helpPage_ - 1, 0); break;
        case Move::right:
        case Move::down:
        case Move::pageDown:
        case Move::pick: helpPage_ = std::min(helpPage_ + 1, count - 1); break;
        case Move::home: helpPage_ = 0; break;
        case Move::end: helpPage_ = count - 1; break;
        default: return;
    }
    changed();
}

// The inner max keeps the choice at 0 for an empty list, where count - 1 would be -1.
void PortMenu::onHall(Move move) {
    const int count = static_cast<int>(hall_.size());
    switch (move) {
        case Move::back: back(); return;
        case Move::up: hallItem_ = std::max(hallItem_ - 1, 0); break;
        case Move::down: hallItem_ = std::min(hallItem_ + 1, std::max(count - 1, 0)); break;
        case Move::home: hallItem_ = 0; break;
        case Move::end: hallItem_ = std::max(count - 1, 0); break;
        case Move::pageUp: hallItem_ = std::max(hallItem_ - hallLines, 0); break;
        case Move::pageDown: hallItem_ = std::min(hallItem_ + hallLines, std::max(count - 1, 0)); break;
        case Move::pick:
            if (count == 0) return;
            // The entry is an index into the list fetched when the page was opened. The whole menu
            // then closes, so the game is no longer suspended when the host acts on it.
            actions_.push_back({MenuAction::Kind::watch, {}, hallItem_});
            closeAll();
            return;
        default: return;
    }
    changed();
}

// The first entry shown, with the chosen one near the middle. Of 40 entries with 20 chosen, the
// list starts at 13 and shows 13 to 27; with 38 chosen, 31 is cut to 25, so the last row is entry
// 39. A list of fifteen or fewer starts at 0. Drawing and tapping both use this, so a tap hits the
// entry seen.
int PortMenu::hallFirst() const {
    const int count = static_cast<int>(hall_.size());
    return std::clamp(hallItem_ - hallLines / 2, 0, std::max(count - hallLines, 0));
}

bool PortMenu::tap(int x, int y) {
    if (pages_.empty()) return false;
    // The text cell under the finger, as Canvas counts them.
    const int row = y / 8 + 1;
    // Cells are 8 pixels square and counted from 1: pixel (100, 60) is column 13, row 8, which is
    // the VOLUME line on the main page.
    const int column = x / 8 + 1;
    const auto inside = [&](int top, int left, int bottom, int right) {
        return row >= top && row <= bottom && column >= left && column <= right;
    };
    switch (pages_.back()) {
        case Page::paused: closeAll(); break;
        case Page::main:
            if (!inside(mainTop, mainLeft, mainBottom, mainRight)) {
                closeAll();
            } else if (row >= mainFirstItem && row < mainFirstItem + items) {
                item_ = row - mainFirstItem;
                changed();
                // A choice of more than two values steps by the half tapped; a toggle just turns.
                const Line& line = mainLines[static_cast<std::size_t>(item_)];
                const ChoiceEntry* entry = line.go == Go::choice ? choiceWithKey(line.choice) : nullptr;
                bool stepped = false;
                if (entry != nullptr && entry->step != nullptr) {
                    // Both steps are tried on copies, so the real choices stay untouched. If a
                    // step either way ends in the same text, as ON would turn to OFF both ways,
                    // the side tapped has no meaning and the tap acts as Return.
                    Choices back = choices_;
                    Choices on = choices_;
                    entry->step(back, -1);
                    entry->step(on, 1);
                    stepped = choiceText(back, line.choice) != choiceText(on, line.choice);
                }
                // The middle is (7 + 34) / 2 = 20, so columns up to 20 step back and those from 21
                // step on.
                const bool leftHalf = column <= (mainLeft + mainRight) / 2;
                onMain(!stepped ? Move::pick : leftHalf ? Move::left : Move::right);
            }
            break;
        case Page::keys: {
            const int line = row - keysFirstLine;
            // One call serves both cases: during a capture onKeys looks only at the key, Escape,
            // and otherwise only at the move, back. The panel's rows from 22 down count as its
            // closing lines.
            if (keys_.capturing() || !inside(wideTop, wideLeft, wideBottom - 3, wideRight)) {
                onKeys(Move::back, escapeKey);
            } else if (row == wideTop + 2) {
                onKeys(column <= (wideLeft + wideRight) / 2 ? Move::left : Move::right, {});
            } else if (line >= 0 && line < static_cast<int>(keys_.lines())) {
                // The first tap chooses the line, the second adds a key to it.
                if (static_cast<std::size_t>(line) == keys_.line()) {
                    onKeys(Move::pick, {});
                } else {
                    keys_.moveLine(line - static_cast<int>(keys_.line()));
                    changed();
                }
            }
            break;
        }
        case Page::help:
            if (row >= textRows - 1) {
                onHelp(Move::back);
            } else {
                onHelp(column <= textColumns / 3 ? Move::left : Move::right);
            }
            break;
        case Page::hallOfFame: {
            // The reverse of the row reckoned in drawHall: with entry 13 at the top, row 7 is
            // entry 15. The test against the list's size below leaves out the empty rows under a
            // short list.
            const int entry = hallFirst() + row - hallFirstLine;
            if (!inside(wideTop, wideLeft, wideBottom - 2, wideRight)) {
                onHall(Move::back);
            } else if (row >= hallFirstLine && row < hallFirstLine + hallLines &&
                       entry < static_cast<int>(hall_.size())) {
                hallItem_ = entry;
                onHall(Move::pick);
            }
            break;
        }
    }
    return true;
}

// The press decides who owns a button, and the release follows that decision: a press kept here is
// marked in swallowed, and its release is kept as well, even if the menu has opened or closed in
// between.
std::vector<PortMenu::PadChange> PortMenu::padButton(int pad, PadButton button, bool down, std::int64_t now,
                                                     PortScreen screen) {
    Pad& p = pads_[pad];
    bool& swallowed = p.swallowed[static_cast<std::size_t>(button)];
    if (!down) {
        // Start was let go before tick opened the menu. Its press was held back, so press and
        // release are sent together now; if a page has come up meanwhile, both are dropped.
        if (button == PadButton::start && p.startAt) {
            p.startAt.reset();
            if (!pages_.empty()) return {};
            return {{PadButton::start, true}, {PadButton::start, false}};
        }
        if (swallowed) {
            swallowed = false;
            return {};
        }
        return {{button, false}};
    }
    if (!pages_.empty()) {
        // Back and Guide are not bound but pass on to the Gamepad, where the menu's own map makes
        // them Escape, and that ends the capture.
        if (pages_.back() == Page::keys && keys_.capturing() && button != PadButton::back &&
            button != PadButton::guide) {
            // Marked even if no key comes of the capture, so the button never also steers the
            // page.
            swallowed = true;
            const PadScreen on = keys_.screen();
            if (const auto key = keys_.capturePad()) {
                // The map is changed before the action is queued, because the action names only
                // the screen and button and the host looks the key up in choices().
                choices_.padMap.set(on, button, *key);
                MenuAction action{MenuAction::Kind::pad};
                action.screen = on;
                action.button = button;
                actions_.push_back(action);
            }
            changed();
            return {};
        }
        if (pages_.back() == Page::paused) {
            // The press that ends the pause goes no further, so it does not act in the game too.
            swallowed = true;
            closeAll();
            return {};
        }
        return {{button, true}};
    }
    if (button == PadButton::guide) {
        swallowed = true;
        openMenu(screen);
        return {};
    }
    if (button == PadButton::start) {
        p.startAt = now;
        // Kept from the moment of the press, since tick is told the time but not the screen.
        p.startScreen = screen;
        return {};
    }
    return {{button, true}};
}

// Forgetting the pad also drops a Start still held on it, which would otherwise open the menu and
// keep nextDeadline waiting.
void PortMenu::padGone(int pad) { pads_.erase(pad); }

void PortMenu::tick(std::int64_t now) {
    for (auto& [id, p] : pads_) {
        if (!p.startAt || now - *p.startAt < startHoldNanoseconds) continue;
        p.startAt.reset();
        // The release of Start is still to come; marked like this, padButton keeps it from the
        // game and the menu.
        p.swallowed[static_cast<std::size_t>(PadButton::start)] = true;
        // With two pads holding Start, the first opens the menu and the second finds it up, so its
        // hold is spent without starting the menu over.
        if (pages_.empty()) openMenu(p.startScreen);
    }
}

std::optional<std::int64_t> PortMenu::nextDeadline() const {
    std::optional<std::int64_t> next;
    for (const auto& [id, p] : pads_) {
        if (p.startAt && (!next || *p.startAt + startHoldNanoseconds < *next)) next = *p.startAt + startHoldNanoseconds;
    }
    return next;
}

// The dimmed picture is laid down first and the page painted over it. Pages lower in the stack are
// not drawn.
bool PortMenu::overlay(const Screen::Pixels& picture, Screen::Pixels& into) const {
    if (pages_.empty()) return false;
    Canvas canvas(into);
    canvas.dimmed(picture);
    switch (pages_.back()) {
        case Page::paused: drawPaused(canvas); break;
        case Page::main: drawMain(canvas); break;
        case Page::keys: drawKeys(canvas); break;
        case Page::help: drawHelp(canvas); break;
        case Page::hallOfFame: drawHall(canvas); break;
    }
    return true;
}

void PortMenu::drawPaused(Canvas& canvas) const {
    canvas.panel(10, 11, 15, 30);
    canvas.centred(11, 11, 30, "PAUSED", inkTitle, inkPaper);
    canvas.centred(13, 11, 30, "ANY KEY PLAYS ON", inkText, inkPaper);
    canvas.centred(14, 11, 30, "ESC MENU  F1 HELP", inkAccent, inkPaper);
}

void PortMenu::drawMain(Canvas& canvas) const {
    canvas.panel(mainTop, mainLeft, mainBottom, mainRight);
    canvas.centred(mainTop + 1, mainLeft, mainRight, "PAUSED", inkTitle, inkPaper);
    for (int i = 0; i < items; ++i) {
        const Line& line = mainLines[static_cast<std::size_t>(i)];
        const int row = mainFirstItem + i;
        const bool chosen = i == item_;
        const int ink = chosen ? inkPaper : inkText;
        const int paper = chosen ? inkAccent : inkPaper;
        // The bar is painted before the label and value, which it would otherwise cover.
        if (chosen) canvas.cells(row, mainLeft + 1, row, mainRight - 1, inkAccent);
        canvas.text(row, mainLeft + 2, line.label, ink, paper);
        if (line.go != Go::choice) continue;
        if (line.slider > 0) {
            const auto value = wholeNumberIn(choiceText(choices_, line.choice), 0, line.slider);
            canvas.gauge(row, mainLeft + 14, mainLeft + 21, value.value_or(0), line.slider);
        }
        const std::string value = shownValue(choices_, line.choice);
        // Set flush right by its length: OFF starts at column 34 - 1 - 3 = 30 and ends at 32.
        canvas.text(row, mainRight - 1 - static_cast<int>(value.size()), value, ink, paper);
    }
    canvas.centred(mainBottom - 3, mainLeft, mainRight, "\x18\x19 CHOOSE   \x1b\x1a CHANGE", inkAccent, inkPaper);
    canvas.centred(mainBottom - 2, mainLeft, mainRight, "RETURN PICKS   ESC PLAYS", inkAccent, inkPaper);
}

void PortMenu::drawKeys(Canvas& canvas) const {
    canvas.panel(wideTop, wideLeft, wideBottom, wideRight);
    canvas.centred(wideTop + 1, wideLeft, wideRight, "KEYS", inkTitle, inkPaper);
    canvas.centred(wideTop + 2, wideLeft, wideRight, "\x1b " + std::string(screenTitle(keys_.screen())) + " \x1a",
                   inkText, inkPaper);
    const std::span<const GameAction> actions = gameActions(keys_.screen());
    const std::vector<std::vector<KeyText>> keys = keys_.keys();
    for (std::size_t i = 0; i < keys_.lines(); ++i) {
        const int row = keysFirstLine + static_cast<int>(i);
        const bool chosen = i == keys_.line();
        const int ink = chosen ? inkPaper : inkText;
        const int paper = chosen ? inkAccent : inkPaper;
        if (chosen) canvas.cells(row, wideLeft + 1, row, wideRight - 1, inkAccent);
        // The page has one line beyond the game's actions. It must be dealt with before actions[i]
        // and keys[i] are read, as neither reaches that far.
        if (i == actions.size()) {
            canvas.text(row, wideLeft + 2, "THE GAME'S OWN KEYS", ink, paper);
            continue;
        }
        canvas.text(row, wideLeft + 2, actions[i].label, ink, paper);
        std::string caps;
        if (chosen && keys_.capturing()) {
            caps = "PRESS A KEY";
        } else {
            caps = keyCapNames(keys[i]);
            if (caps.empty()) caps = "(NO KEY)";
        }
        // Cut to 39 - 18 = 21 characters, columns 18 to 38, so a long list of keys stops short of
        // the panel's edge.
        canvas.text(row, keysColumn, caps.substr(0, static_cast<std::size_t>(wideRight - keysColumn)), ink, paper);
    }
    if (!keys_.note().empty()) canvas.centred(wideBottom - 4, wideLeft, wideRight, keys_.note(), inkTitle, inkPaper);
    // The prompt looks up the action of the chosen line, so it relies on a capture running only on
    // an action's line and not on the last one.
    if (keys_.capturing()) {
        canvas.centred(wideBottom - 2, wideLeft, wideRight,
                       "PRESS THE KEY FOR " + std::string(actions[keys_.line()].label), inkAccent, inkPaper);
        canvas.centred(wideBottom - 1, wideLeft, wideRight, "ESC GIVES UP", inkAccent, inkPaper);
    } else {
        canvas.centred(wideBottom - 2, wideLeft, wideRight, "RETURN ADDS A KEY   DEL CLEARS", inkAccent, inkPaper);
        canvas.centred(wideBottom - 1, wideLeft, wideRight, "\x1b\x1a SCREEN   ESC BACK", inkAccent, inkPaper);
    }
}

void PortMenu::drawHelp(Canvas& canvas) const {
    canvas.panel(1, 1, textRows, textColumns);
    if (help_.empty()) return;
    const HelpPage& page = help_[static_cast<std::size_t>(helpPage_)];
    canvas.centred(2, 1, textColumns, page.title, inkTitle, inkPaper);
    // Lines past helpLines are left out, which keeps the text off the hint near the bottom.
    for (std::size_t i = 0; i < page.lines.size() && i < static_cast<std::size_t>(helpLines); ++i)
        canvas.text(helpFirstLine + static_cast<int>(i), 2, page.lines[i], inkText, inkPaper);
    canvas.centred(
        textRows - 1, 1, textColumns,
        "\x1b\x1a PAGE " + std::to_string(helpPage_ + 1) + " OF " + std::to_string(help_.size()) + "   ESC BACK",
        inkAccent, inkPaper);
}

void PortMenu::drawHall(Canvas& canvas) const {
    canvas.panel(wideTop, wideLeft, wideBottom, wideRight);
    canvas.centred(wideTop + 1, wideLeft, wideRight, "HALL OF FAME", inkTitle, inkPaper);
    if (hall_.empty() && !hallTrouble_.empty()) {
        canvas.centred(hallFirstLine, wideLeft, wideRight, "IT CANNOT BE READ:", inkText, inkPaper);
        // The reason in words across the panel's width, as many rows as it takes.
        constexpr std::size_t width = wideRight - wideLeft - 3;
        std::string rest = hallTrouble_;
        for (int row = hallFirstLine + 2; !rest.empty() && row < wideBottom - 2; ++row) {
            // Breaks at the last space at or before index 34, the width being 39 - 2 - 3; a rest
            // that fits is taken whole.
            std::size_t cut = rest.size() <= width ? rest.size() : rest.rfind(' ', width);
            // A word too long for a row is split at the width. A cut of 0 would print an empty
            // row.
            if (cut == std::string::npos || cut == 0) cut = std::min(width, rest.size());
            std::string line = rest.substr(0, cut);
            std::transform(line.begin(), line.end(), line.begin(),
                           [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
            canvas.text(row, wideLeft + 2, line, inkText, inkPaper);
            // The spaces at the break go too, so the next row starts with a word. A reason still
            // unfinished after row 21 is cut off.
            rest.erase(0, cut);
            while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
        }
        canvas.centred(wideBottom - 1, wideLeft, wideRight, "ESC BACK", inkAccent, inkPaper);
        return;
    }
    if (hall_.empty()) {
        canvas.centred(hallFirstLine + 2, wideLeft, wideRight, "NO GAMES KEPT YET.", inkText, inkPaper);
        canvas.centred(wideBottom - 1, wideLeft, wideRight, "ESC BACK", inkAccent, inkPaper);
        return;
    }
    const int count = static_cast<int>(hall_.size());
    const int first = hallFirst();
    for (int i = first; i < count && i < first + hallLines; ++i) {
        const int row = hallFirstLine + i - first;
        const bool chosen = i == hallItem_;
        if (chosen) canvas.cells(row, wideLeft + 1, row, wideRight - 1, inkAccent);
        // At most 36 characters from column 3 end at column 38, inside the panel's right edge.
        canvas.text(row, wideLeft + 1, hall_[static_cast<std::size_t>(i)].line.substr(0, 36),
                    chosen ? inkPaper : inkText, chosen ? inkAccent : inkPaper);
    }
    // The list is not empty here, and onHall and tap keep hallItem_ within it, so the index holds.
    const std::string& detail = hall_[static_cast<std::size_t>(hallItem_)].detail;
    canvas.centred(wideBottom - 3, wideLeft, wideRight, detail.substr(0, 36), inkText, inkPaper);
    canvas.centred(wideBottom - 1, wideLeft, wideRight, "RETURN WATCHES   ESC BACK", inkAccent, inkPaper);
}

}  // namespace quorevan::host
