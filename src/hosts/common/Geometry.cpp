#include "hosts/common/Geometry.hpp"

#include <algorithm>

#include "platform/Screen.hpp"

namespace quorevan::host {

int pictureWidthFor(int height) {
    return (height * pictureAspectWidth * 2 + pictureAspectHeight) / (pictureAspectHeight * 2);
}

Size windowSizeForScale(int scale) {
    const int height = screenHeight * scale;
    return {pictureWidthFor(height), height};
}

Size defaultWindowSize(Size usableDesktop) {
    int scale = 1;
    while (true) {
        const Size next = windowSizeForScale(scale + 1);
        if (next.width * 10 > usableDesktop.width * 9 || next.height * 10 > usableDesktop.height * 9) break;
        ++scale;
    }
    return windowSizeForScale(scale);
}

Rect pictureRect(Size drawable) {
    int scale = drawable.height / screenHeight;
    while (scale > 0 && pictureWidthFor(screenHeight * scale) > drawable.width) --scale;
    Size picture;
    if (scale > 0) {
        picture = windowSizeForScale(scale);
    } else if (drawable.width * pictureAspectHeight >= drawable.height * pictureAspectWidth) {
        picture = {pictureWidthFor(drawable.height), drawable.height};
    } else {
        picture = {drawable.width,
                   (drawable.width * pictureAspectHeight * 2 + pictureAspectWidth) / (pictureAspectWidth * 2)};
    }
    picture.width = std::clamp(picture.width, 1, std::max(drawable.width, 1));
    picture.height = std::clamp(picture.height, 1, std::max(drawable.height, 1));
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

}  // namespace quorevan::host
