#pragma once

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "hosts/common/picture/Palette.hpp"
#include "platform/Screen.hpp"

namespace quorevan::host {

// Colour numbers a live host shows: 0-3 the screen's own, the rest a port's (a dimmed picture
// under a menu, its inks: overlayColours). A power of two, so a number is masked into range.
inline constexpr int shownColours = 16;
static_assert(shownColours >= overlayColourCount && (shownColours & (shownColours - 1)) == 0);

// The picture as a live host shows it: the screen's colour numbers, with whatever a port drew
// over them, and the colour each number shows.
struct ShownPicture {
    Screen::Pixels pixels{};
    std::array<Rgb, shownColours> colours{};
    friend bool operator==(const ShownPicture&, const ShownPicture&) = default;

    // The screen as it stands; the port's own colours are left as they were.
    void take(const Screen& screen);
    Rgb colourAt(std::size_t pixel) const { return colours[pixels[pixel] & (shownColours - 1)]; }
};

// The band of rows, first and one past the last, in which two pictures differ: all of them
// when the colours do, none when they are the same.
std::optional<std::pair<int, int>> changedRows(const ShownPicture& now, const ShownPicture& before);

// The runs of rows in which two pictures differ, each first and one past its last, top down,
// into `runs` (emptied first: its room is kept for the next picture). Runs fewer than
// `joinGap` unchanged rows apart are one: fewer, larger updates. All rows when the colours
// differ, none when the pictures are the same.
void changedRuns(const ShownPicture& now, const ShownPicture& before, int joinGap,
                 std::vector<std::pair<int, int>>& runs);

}  // namespace quorevan::host
