#pragma once

#include <string_view>

#include "hosts/common/picture/Palette.hpp"
#include "platform/Screen.hpp"

namespace quorevan::host {

// The overlay's inks (overlayColours): the four-colour mode's colours as shown.
inline constexpr int inkPaper = overlayInk;       // colour 0: the panel
inline constexpr int inkAccent = overlayInk + 1;  // colour 1: frames, the chosen line's bar
inline constexpr int inkTitle = overlayInk + 2;   // colour 2: titles
inline constexpr int inkText = overlayInk + 3;    // colour 3: text

// Drawing into a copy of the picture's colour numbers, in the game's own 8x8 font. Rows and
// columns are the game's text cells (1-25, 1-40); everything is clipped to the picture.
class Canvas {
public:
    explicit Canvas(Screen::Pixels& pixels) : pixels_(pixels) {}

    // The picture, each colour number dimmed (overlayDimmed + 0-3).
    void dimmed(const Screen::Pixels& picture);
    // A filled box of cells.
    void cells(int row, int column, int lastRow, int lastColumn, int colour);
    // A panel of cells with a frame a pixel wide just inside its edge.
    void panel(int row, int column, int lastRow, int lastColumn);
    // Text from a cell on, each cell whole: ink on paper.
    void text(int row, int column, std::string_view text, int ink, int paper);
    // Text centred between two columns.
    void centred(int row, int column, int lastColumn, std::string_view text, int ink, int paper);
    // A bar of `filled` out of `of` across the cells, in the accent ink.
    void gauge(int row, int column, int lastColumn, int filled, int of);

private:
    void box(int x0, int y0, int x1, int y1, int colour);
    Screen::Pixels& pixels_;
};

}  // namespace quorevan::host
