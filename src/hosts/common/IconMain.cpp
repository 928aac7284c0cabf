// quorevan-icon: writes the game's icon as a PNG for the web page's folder, `scale` times
// the window icon's size, on black.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hosts/common/Icon.hpp"
#include "hosts/common/Png.hpp"

using namespace quorevan::host;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorevan-icon SCALE FILE.png\n");
        return 2;
    }
    const int scale = std::atoi(argv[1]);
    if (scale < 1 || scale > 16) {
        std::fprintf(stderr, "quorevan-icon: the scale must be 1 to 16, not '%s'\n", argv[1]);
        return 2;
    }
    const auto icon = shipIcon();
    RgbImage image{iconSize * scale, iconSize * scale, {}};
    image.pixels.reserve(static_cast<std::size_t>(image.width * image.height));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t argb = icon[static_cast<std::size_t>((y / scale) * iconSize + x / scale)];
            image.pixels.push_back(Rgb{static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                                       static_cast<std::uint8_t>(argb)});
        }
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "quorevan-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    const bool written = writePng(out, image);
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "quorevan-icon: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
