#include "hosts/common/menu/Help.hpp"

#include <algorithm>

#include "hosts/common/menu/GameKeys.hpp"

namespace quorevan::host {

namespace {

using namespace help;

std::string n(int value) { return std::to_string(value); }

// A paragraph broken into lines of whole words, a blank line before it if it is not the first.
void wrap(std::vector<std::string>& lines, std::string_view text) {
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    std::string line;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
        if (word.empty()) continue;
        if (!line.empty() && line.size() + 1 + word.size() > static_cast<std::size_t>(helpColumns)) {
            lines.push_back(std::move(line));
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
    }
    if (!line.empty()) lines.push_back(std::move(line));
}

std::string padded(std::string_view text, std::size_t width) {
    std::string out(std::max(width, text.size()), ' ');
    out.replace(0, text.size(), text);
    return out;
}

// A label and what goes with it, the second part wrapped under itself.
void entry(std::vector<std::string>& lines, std::string_view label, std::string_view what) {
    constexpr std::size_t labelWidth = 14;
    std::vector<std::string> parts;
    std::string line;
    for (std::string_view rest = what; !rest.empty();) {
        const std::size_t space = rest.find(' ');
        const std::string_view word = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
        if (!line.empty() && labelWidth + line.size() + 1 + word.size() > static_cast<std::size_t>(helpColumns)) {
            parts.push_back(std::move(line));
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
    }
    parts.push_back(std::move(line));
    for (std::size_t i = 0; i < parts.size(); ++i)
        lines.push_back(padded(i == 0 ? label : std::string_view{}, labelWidth) + parts[i]);
}

HelpPage keysPage(PortScreen screen, const KeyBindings& bindings) {
    HelpPage page;
    std::vector<std::string>& lines = page.lines;
    switch (screen) {
        case PortScreen::question: page.title = "KEYS: THE COLOUR QUESTION"; break;
        case PortScreen::instructions: page.title = "KEYS: THE INSTRUCTIONS"; break;
        case PortScreen::play: page.title = "KEYS: IN PLAY"; break;
        case PortScreen::gameOver: page.title = "KEYS: GAME OVER"; break;
        case PortScreen::watching: page.title = "KEYS: WATCHING"; break;
    }
    if (screen == PortScreen::watching) {
        entry(lines, "\x1a HELD", "play 8 times as fast");
        entry(lines, "\x1b", "10 seconds back");
        entry(lines, "SPACE", "hold the picture, and go on");
        entry(lines, "RETURN", "take over and play from here");
    } else if (screen == PortScreen::instructions) {
        wrap(lines, "Any key starts the game.");
    } else {
        const PadScreen game = *gameScreen(screen);
        const std::span<const GameAction> actions = gameActions(game);
        const std::vector<std::vector<KeyText>> keys = keysOfActions(game, bindings);
        for (std::size_t i = 0; i < actions.size(); ++i) {
            const std::string caps = keyCapNames(keys[i]);
            entry(lines, actions[i].label, caps.empty() ? "(no key)" : caps);
        }
        if (screen == PortScreen::play) wrap(lines, "The key that ends a pause by A does nothing else.");
    }
    lines.emplace_back();
    entry(lines, "ESC", "the menu");
    entry(lines, "F1", "this help");
    entry(lines, "PAUSE", "pause; any key plays on");
    entry(lines, "CTRL+Q", "quit");
    entry(lines, "F11  F12", "fullscreen  screenshot");
    return page;
}

HelpPage flyingPage() {
    HelpPage page{"FLYING", {}};
    wrap(page.lines, "Speed has " + n(speedSteps) + " steps and stays until you change it.");
    wrap(page.lines, "Climb and sink go in notches, " + n(climbNotches) + " up and " + n(climbNotches) +
                         " down. A notch moves the ship " + n(climbNotchRows) +
                         " rows a frame and stays set: the ship goes on climbing or sinking until you "
                         "change it.");
    wrap(page.lines, "Faster than the first step of speed the ship shakes and sinks by itself, about a row every " +
                         n(sinkFramesLeast) + " to " + n(sinkFramesMost) + " frames.");
    wrap(page.lines, "A climb stops " + n(ceilingRows) + " rows from the top.");
    wrap(page.lines, "Touching the ground is a crash, and a crash is a hit.");
    return page;
}

HelpPage fuelPage() {
    HelpPage page{"FUEL AND HITS", {}};
    wrap(page.lines, "The upper bar is fuel, the lower one laser; each holds " + n(gaugeUnits) + " units.");
    wrap(page.lines, "Each change of speed or climb that takes effect burns " + n(fuelPerChange) +
                         " unit of fuel. Flying steady burns none.");
    wrap(page.lines, "A shot uses " + n(laserPerShot) +
                         " unit of laser. One shot flies at a time, and an empty laser fires nothing.");
    wrap(page.lines, "A hit costs " + n(hitFuel) + " fuel and " + n(hitPoints) +
                         " points and stops the ship: no speed, no climb. The ground, orbs, cruisers, "
                         "their bolts and satellites all hit.");
    wrap(page.lines, "When the fuel is gone the game is over.");
    return page;
}

HelpPage pointsPage() {
    HelpPage page{"POINTS", {}};
    wrap(page.lines, "Each sector passed gives half the speed: " + n(sectorPointsAtFirstStep) +
                         " point at the first step, " + n(sectorPointsAtTop) + " at the top.");
    // The table stands apart from the text above it.
    page.lines.emplace_back();
    entry(page.lines, "CRUISER", "shot: +" + n(cruiserShotPoints) + ", past you: -" + n(cruiserPastPoints));
    entry(page.lines, "SATELLITE", "shot: +" + n(satelliteShotPoints));
    entry(page.lines, "ORB", "shot: " + n(orbShotPoints) + ", but the way is clear");
    entry(page.lines, "HIT", "-" + n(hitPoints));
    entry(page.lines, "REFUELLING", "-" + n(refuelPoints));
    wrap(page.lines, "Satellites come from sector " + n(satellitesFromSector) + ", cruisers, which fire, from sector " +
                         n(cruisersFromSector) + ".");
    return page;
}

HelpPage basesPage() {
    HelpPage page{"SUPPLY BASES", {}};
    wrap(page.lines, "Every " + n(baseEverySectors) + " sectors a supply base comes, once the last one has gone.");
    wrap(page.lines, "Fly low as it passes under you, the ship level with its roof, to refuel: +" + n(refuelFuel) +
                         " fuel and +" + n(refuelLaser) + " laser, up to full, for " + n(refuelPoints) +
                         " points. Once for each base.");
    return page;
}

HelpPage ratingsPage() {
    HelpPage page{"RATINGS", {}};
    wrap(page.lines, "At the end the game rates you by points and sectors; a rating needs both.");
    page.lines.emplace_back();
    page.lines.push_back(std::string(16, ' ') + "POINTS  SECTORS");
    for (std::size_t i = 1; i < ratings.size(); ++i) {
        const std::string points = n(ratings[i].points);
        const std::string sectors = n(ratings[i].sectors);
        page.lines.push_back(padded(ratings[i].name, 16) + std::string(6 - points.size(), ' ') + points +
                             std::string(9 - sectors.size(), ' ') + sectors);
    }
    page.lines.emplace_back();
    wrap(page.lines, "Below those: " + std::string(ratings[0].name) + ".");
    return page;
}

}  // namespace

std::vector<HelpPage> helpPages(PortScreen screen, const KeyBindings& bindings) {
    return {keysPage(screen, bindings), flyingPage(), fuelPage(), pointsPage(), basesPage(), ratingsPage()};
}

}  // namespace quorevan::host
