#pragma once

#include <array>
#include <cstdint>

#include "platform/Screen.hpp"

namespace quorevan::host {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The PC's 16 display colours (the brown of colour 6 included), as its colour monitor showed them.
Rgb pcColour(int index);
// What a monochrome composite monitor shows for a colour: its luminance as a grey.
Rgb compositeGrey(Rgb colour);

// The colours that colour numbers 0-3 show in a display mode. The four-colour mode uses the
// high-intensity palettes the mode switch selects; its grey form (colour burst off) always
// shows light cyan, light red and white, which a monochrome composite monitor shows as greys.
std::array<Rgb, 4> displayColours(DisplayMode mode, int background, int palette);

// The colour numbers of the port's overlay (its menu, help and pause), drawn over a copy of
// the picture: 0-3 are the game's as shown; 4-7 the same four dimmed to a third of their
// light, the picture seen behind the overlay; 8-11 the overlay's own inks, the four colours of
// the four-colour mode as shown now (in colour or grey), so the overlay is in the game's own
// palette, with full contrast over the dimmed picture in both. In a text mode, where the
// game shows nothing, the inks are those of the colour palette the game starts in.
inline constexpr int overlayDimmed = 4;
inline constexpr int overlayInk = 8;
inline constexpr int overlayColourCount = 12;
std::array<Rgb, overlayColourCount> overlayColours(DisplayMode mode, int background, int palette);

}  // namespace quorevan::host
