#include "hosts/common/picture/Geometry.hpp"

#include <algorithm>
#include <cstdint>

#include "platform/Screen.hpp"

namespace quorevan::host {

std::optional<Scaling> scalingNamed(std::string_view name) {
    if (name == "sharp") return Scaling::sharp;
    if (name == "pixel") return Scaling::pixel;
    if (name == "square") return Scaling::square;
    return std::nullopt;
}

std::string_view scalingName(Scaling scaling) {
    switch (scaling) {
        case Scaling::pixel: return "pixel";
        case Scaling::square: return "square";
        default: return "sharp";
    }
}

int pictureWidthFor(int height) {
    return (height * pictureAspectWidth * 2 + pictureAspectHeight) / (pictureAspectHeight * 2);
}

namespace {

int pictureHeightFor(int width) {
    return (width * pictureAspectHeight * 2 + pictureAspectWidth) / (pictureAspectWidth * 2);
}

// The largest rectangle of the given shape that fits, at least one pixel each way.
Size largestOfShape(Size drawable, int shapeWidth, int shapeHeight) {
    Size picture;
    if (static_cast<std::int64_t>(drawable.width) * shapeHeight >=
        static_cast<std::int64_t>(drawable.height) * shapeWidth) {
        picture = {static_cast<int>((static_cast<std::int64_t>(drawable.height) * shapeWidth * 2 + shapeHeight) /
                                    (2 * shapeHeight)),
                   drawable.height};
    } else {
        picture = {drawable.width,
                   static_cast<int>((static_cast<std::int64_t>(drawable.width) * shapeHeight * 2 + shapeWidth) /
                                    (2 * shapeWidth))};
    }
    picture.width = std::clamp(picture.width, 1, std::max(drawable.width, 1));
    picture.height = std::clamp(picture.height, 1, std::max(drawable.height, 1));
    return picture;
}

Size pictureSize(Size drawable, Scaling scaling) {
    switch (scaling) {
        case Scaling::square: {
            const int scale = std::min(drawable.width / screenWidth, drawable.height / screenHeight);
            if (scale > 0) return {screenWidth * scale, screenHeight * scale};
            return largestOfShape(drawable, screenWidth, screenHeight);
        }
        case Scaling::pixel: {
            // Each row repeated a whole number of times, as long as every column still shows.
            int scale = drawable.height / screenHeight;
            while (scale > 0 && pictureWidthFor(screenHeight * scale) > drawable.width) --scale;
            if (scale > 0 && pictureWidthFor(screenHeight * scale) >= screenWidth) {
                return {pictureWidthFor(screenHeight * scale), screenHeight * scale};
            }
            return largestOfShape(drawable, pictureAspectWidth, pictureAspectHeight);
        }
        default: return largestOfShape(drawable, pictureAspectWidth, pictureAspectHeight);
    }
}

}  // namespace

Size smallestPicture(Scaling scaling) {
    if (scaling == Scaling::square) return {screenWidth, screenHeight};
    return {screenWidth, pictureHeightFor(screenWidth)};
}

Size windowSizeForScale(int scale, Scaling scaling) {
    const Size one = smallestPicture(scaling);
    return {one.width * scale, one.height * scale};
}

int largestScaleFitting(Size usableDesktop, Scaling scaling) {
    const Size one = smallestPicture(scaling);
    return std::max(1, std::min(usableDesktop.width / one.width, usableDesktop.height / one.height));
}

Size defaultWindowSize(Size usableDesktop, Scaling scaling) {
    return windowSizeForScale(
        largestScaleFitting({usableDesktop.width * 9 / 10, usableDesktop.height * 9 / 10}, scaling), scaling);
}

WindowChoice chooseWindow(int scale, std::optional<Size> remembered, Size usableDesktop, Scaling scaling) {
    if (scale > 0) {
        const int fitting = std::min(scale, largestScaleFitting(usableDesktop, scaling));
        return {windowSizeForScale(fitting, scaling), fitting};
    }
    if (remembered) {
        const Size smallest = smallestPicture(scaling);
        return {{std::clamp(remembered->width, smallest.width, std::max(smallest.width, usableDesktop.width)),
                 std::clamp(remembered->height, smallest.height, std::max(smallest.height, usableDesktop.height))},
                0};
    }
    return {defaultWindowSize(usableDesktop, scaling), 0};
}

Rect pictureRect(Size drawable, Scaling scaling) {
    const Size picture = pictureSize(drawable, scaling);
    return {(drawable.width - picture.width) / 2, (drawable.height - picture.height) / 2, picture.width,
            picture.height};
}

std::vector<int> nearestMap(int length, int sourceLength) {
    std::vector<int> map(static_cast<std::size_t>(std::max(length, 0)));
    for (int i = 0; i < length; ++i) {
        // The source pixel under the centre of output pixel i.
        map[static_cast<std::size_t>(i)] =
            static_cast<int>((static_cast<long long>(2 * i + 1) * sourceLength) / (2LL * length));
    }
    return map;
}

int sharpPrescale(int length, int sourceLength) { return sourceLength > 0 ? std::max(length / sourceLength, 1) : 1; }

std::vector<Blend> sharpMap(int length, int sourceLength) {
    std::vector<Blend> map(static_cast<std::size_t>(std::max(length, 0)));
    if (length <= 0 || sourceLength <= 0) return map;
    const std::int64_t l = length;
    const std::int64_t s = sourceLength;
    const std::int64_t k = sharpPrescale(length, sourceLength);
    for (std::int64_t i = 0; i < l; ++i) {
        // The output pixel's centre in source pixels is (2i + 1) s / 2l: whole part `at`, and
        // its offset from the nearer boundary, `past`, in units of 1 / 2l (negative: before it).
        const std::int64_t centre = (2 * i + 1) * s;
        std::int64_t at = centre / (2 * l);
        std::int64_t past = centre % (2 * l);
        if (2 * past >= 2 * l) {
            past -= 2 * l;
        } else {
            --at;  // the boundary is on the left: blend the pixel before with this one
        }
        // Weight of the pixel after the boundary: 1/2 + offset / ramp, as num / den.
        std::int64_t num = 0;
        std::int64_t den = 1;
        if (l >= 2 * s) {
            // The ramp is one prescaled pixel, 1/k source pixels: 1/2 + k past / 2l.
            num = l + k * past;
            den = 2 * l;
        } else if (l > s) {
            // The ramp is 1 - s/l source pixels, the widest that keeps each centre pure.
            num = (l - s) + past;
            den = 2 * (l - s);
        } else {
            num = past >= 0 ? 1 : 0;
        }
        int weight = static_cast<int>(std::clamp<std::int64_t>((num * blendUnit * 2 + den) / (2 * den), 0, blendUnit));
        if (num <= 0) weight = 0;
        if (num >= den) weight = blendUnit;
        int source = static_cast<int>(at);
        // A pure pixel names itself, so the first and last never reach outside the source.
        if (weight == blendUnit) {
            ++source;
            weight = 0;
        }
        if (source < 0) {
            source = 0;
            weight = 0;
        }
        if (source >= sourceLength - 1 && weight > 0) weight = 0;
        source = std::min(source, sourceLength - 1);
        map[static_cast<std::size_t>(i)] = {source, weight};
    }
    return map;
}

}  // namespace quorevan::host
