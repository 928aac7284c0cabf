#pragma once

#include <optional>
#include <string_view>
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

// How the 320x200 picture becomes the window's.
//   sharp:  the largest 4:3 area; whole-number blocks, blended only where blocks meet, so every
//           column and row looks as wide as the next at any size.
//   pixel:  4:3 by nearest neighbour: each source row repeated a whole number of times when
//           the window allows it, columns of uneven width.
//   square: square pixels, a whole number of output pixels each way, no aspect correction.
enum class Scaling { sharp, pixel, square };

std::optional<Scaling> scalingNamed(std::string_view name);
std::string_view scalingName(Scaling scaling);

// Width of a 4:3 picture of the given height, to the nearest pixel.
int pictureWidthFor(int height);
// The smallest picture that still gives each of the 320x200 pixels an output pixel of its own:
// 320x240 in 4:3, 320x200 with square pixels.
Size smallestPicture(Scaling scaling);
// A window of `scale` times the smallest picture.
Size windowSizeForScale(int scale, Scaling scaling);
// The largest whole scale whose window fits in `usableDesktop` (at least 1).
int largestScaleFitting(Size usableDesktop, Scaling scaling);
// The largest whole scale whose window takes at most 90% of the usable desktop (at least 1).
Size defaultWindowSize(Size usableDesktop, Scaling scaling);
// The window to open: a whole scale if one was asked for (at most what fits the usable
// desktop), else a remembered size (at least the smallest picture, at most the desktop), else
// the default.
struct WindowChoice {
    Size size;
    int scale = 0;  // the scale used, when one was asked for
};
WindowChoice chooseWindow(int scale, std::optional<Size> remembered, Size usableDesktop, Scaling scaling);
// Where the picture goes in a drawable, centred with black bars around it.
Rect pictureRect(Size drawable, Scaling scaling);

// For each of `length` output pixels, the source pixel of `sourceLength` under its centre.
std::vector<int> nearestMap(int length, int sourceLength);

// One output pixel of the sharp scaling along one axis: source pixels `source` and
// `source + 1` blended, the second with `weight` out of `blendUnit`.
struct Blend {
    int source = 0;
    int weight = 0;
    friend bool operator==(const Blend&, const Blend&) = default;
};
inline constexpr int blendUnit = 256;

// The sharp scaling along one axis of `length` >= `sourceLength` output pixels. It is a
// whole-number prescale by k = length / sourceLength, then a linear stretch to the length: in
// source pixels, the blend ramps across each boundary over 1/k. Below two output pixels a
// source pixel the ramp is narrowed (to nothing at one) so that the output pixel under each
// source pixel's centre still shows that pixel alone.
std::vector<Blend> sharpMap(int length, int sourceLength);
// The whole-number prescale k of that axis, at least 1: a renderer that leaves the linear
// stretch to the video card (or the browser) draws the picture k times across first.
int sharpPrescale(int length, int sourceLength);

}  // namespace quorevan::host
