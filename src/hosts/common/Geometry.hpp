#pragma once

#include <vector>

namespace quorevan::host {

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The old monitor showed the 320x200 picture on a 4:3 tube, so each pixel is 1.2 times
// taller than wide: 200 rows take the height of 240 square pixels.
inline constexpr int pictureAspectWidth = 4;
inline constexpr int pictureAspectHeight = 3;

// Width of a 4:3 picture of the given height, to the nearest pixel.
int pictureWidthFor(int height);
// Window size for a whole vertical scale: 200 * scale rows, 4:3.
Size windowSizeForScale(int scale);
// The largest whole vertical scale whose window takes at most 90% of the usable desktop.
Size defaultWindowSize(Size usableDesktop);
// Where the picture goes in a drawable: the largest whole vertical scale that fits, in 4:3,
// centred with black bars; a drawable smaller than one scale gets the largest 4:3 that fits.
Rect pictureRect(Size drawable);
// For each of `length` output pixels, the source pixel of `sourceLength` it shows (nearest).
std::vector<int> nearestMap(int length, int sourceLength);

}  // namespace quorevan::host
