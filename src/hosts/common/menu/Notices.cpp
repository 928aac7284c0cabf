/*
 * Keeps one line of text and the time at which it lapses, and paints it on the top row of the
 * picture until then. Nothing clears the line when its time is over: the clock is read at each
 * call, and a lapsed line counts as empty.
 */
#include "hosts/common/menu/Notices.hpp"

#include <algorithm>

#include "hosts/common/menu/Canvas.hpp"
#include "hosts/common/picture/Palette.hpp"

namespace quorevan::host {

void Notices::show(std::string_view line) {
    line_.clear();
    for (const char c : line.substr(0, static_cast<std::size_t>(textColumns))) {
        line_ += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    // A second notice also starts the four seconds afresh.
    until_ = live_.steadyNanoseconds() + shownNanoseconds;
}

std::string Notices::shown() const { return live_.steadyNanoseconds() < until_ ? line_ : std::string(); }

void Notices::overlay(ShownPicture& picture) {
    const Screen* screen = live_.screen();
    const std::string line = shown();
    if (screen == nullptr || line.empty()) return;
    Canvas canvas(picture.pixels);
    canvas.cells(1, 1, 1, textColumns, inkPaper);
    canvas.centred(1, 1, textColumns, line, inkTitle, inkPaper);
    const auto colours = overlayColours(screen->mode(), screen->background(), screen->palette());
    std::copy(colours.begin(), colours.end(), picture.colours.begin());
}

}  // namespace quorevan::host
