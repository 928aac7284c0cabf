/*
 * Turns the game's colour numbers into RGB. pcColour is the base table, computed from bits;
 * displayColours picks four of its entries for a display mode, passing them through compositeGrey
 * in the grey mode; overlayColours extends those four to the twelve of the overlay.
 */
#include "hosts/common/picture/Palette.hpp"

namespace quorevan::host {

Rgb pcColour(int index) {
    index &= 15;
    const auto level = [&](int bit) -> std::uint8_t {
        const int on = (index & bit) != 0 ? 0xAA : 0;
        // Bits 4, 2 and 1 switch red, green and blue, and bit 8 lifts all three: 13 gives FF, 55,
        // FF.
        return static_cast<std::uint8_t>(on + ((index & 8) != 0 ? 0x55 : 0));
    };
    Rgb c{level(4), level(2), level(1)};
    if (index == 6) c.g = 0x55;  // the monitor turned dark yellow into brown
    return c;
}

Rgb compositeGrey(Rgb c) {
    // Luminance weights of the composite signal.
    const int y = (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000;
    // The weights add up to 1000, so white gives 255 and the value fits a byte. Light cyan gives
    // 204.
    const auto v = static_cast<std::uint8_t>(y);
    return {v, v, v};
}

std::array<Rgb, 4> displayColours(DisplayMode mode, int background, int palette) {
    constexpr int lightGreen = 10, lightRed = 12, yellow = 14;
    constexpr int lightCyan = 11, lightMagenta = 13, white = 15;
    if (mode == DisplayMode::grey) {
        // The palette number has no effect here; only the background can vary.
        return {compositeGrey(pcColour(background)), compositeGrey(pcColour(lightCyan)),
                compositeGrey(pcColour(lightRed)), compositeGrey(pcColour(white))};
    }
    if (mode != DisplayMode::colour) return {};  // text modes: the game leaves the screen clear
    if ((palette & 1) == 0) return {pcColour(background), pcColour(lightGreen), pcColour(lightRed), pcColour(yellow)};
    return {pcColour(background), pcColour(lightCyan), pcColour(lightMagenta), pcColour(white)};
}

std::array<Rgb, overlayColourCount> overlayColours(DisplayMode mode, int background, int palette) {
    const std::array<Rgb, 4> shown = displayColours(mode, background, palette);
    const bool text = mode != DisplayMode::colour && mode != DisplayMode::grey;
    const std::array<Rgb, 4> inks = text ? displayColours(DisplayMode::colour, 0, 1) : shown;
    // Rounds to the nearest third: 255 becomes 85, and 170 becomes 57.
    const auto third = [](std::uint8_t v) { return static_cast<std::uint8_t>((v + 1) / 3); };
    std::array<Rgb, overlayColourCount> colours{};
    for (std::size_t i = 0; i < 4; ++i) {
        colours[i] = shown[i];
        colours[overlayDimmed + i] = {third(shown[i].r), third(shown[i].g), third(shown[i].b)};
        colours[overlayInk + i] = inks[i];
    }
    return colours;
}

}  // namespace quorevan::host
