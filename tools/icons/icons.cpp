// quorevan-icons: the pictures the installed game ships, made at build time by the game's
// own image code.
//   quorevan-icons icon SIZE FILE.png      the ship icon, SIZE pixels square
//   quorevan-icons maskable SIZE FILE.png  the same tile smaller, on black to the edges: a
//                                           launcher may cut any shape inside its circle
//   quorevan-icons screen FILE.pgm FILE.png a runner snapshot in the colour display's colours,
//                                           5 x 6 pixels per screen pixel (the 4:3 picture)
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/common/picture/Icon.hpp"
#include "hosts/common/picture/Png.hpp"

using namespace quorevan;

namespace {

constexpr const char* usage =
    "usage: quorevan-icons icon|maskable SIZE FILE.png | quorevan-icons screen SNAPSHOT.pgm FILE.png\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "quorevan-icons: %s\n", message.c_str());
    return 2;
}

// The runner's snapshot: "P5 320 200 3", then one byte of colour number a pixel.
std::optional<Screen> readSnapshot(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string magic;
    int width = 0, height = 0, highest = 0;
    in >> magic >> width >> height >> highest;
    if (!in || magic != "P5" || width != screenWidth || height != screenHeight || highest != 3) return std::nullopt;
    in.get();
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() != static_cast<std::size_t>(screenWidth * screenHeight)) return std::nullopt;
    Screen screen;
    screen.setMode(false);
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            const auto c = static_cast<unsigned char>(bytes[static_cast<std::size_t>(y * screenWidth + x)]);
            if (c > 3) return std::nullopt;
            screen.setPixel(x, y, c);
        }
    }
    return screen;
}

// The tile at 14/25 of the side, its corners inside the circle of 2/5 of the side a launcher
// keeps whatever shape it cuts; black over the rest, the tile's own edge blended onto it.
std::vector<std::uint32_t> maskableIcon(int size) {
    const int inner = size * 14 / 25;
    const std::vector<std::uint32_t> tile = host::shipIcon(inner);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0xff000000u);
    const int at = (size - inner) / 2;
    for (int y = 0; y < inner; ++y) {
        for (int x = 0; x < inner; ++x) {
            const std::uint32_t p = tile[static_cast<std::size_t>(y * inner + x)];
            const std::uint32_t alpha = p >> 24;
            const auto over = [&](int shift) { return (((p >> shift) & 0xffu) * alpha / 255u) << shift; };
            pixels[static_cast<std::size_t>((at + y) * size + at + x)] = 0xff000000u | over(16) | over(8) | over(0);
        }
    }
    return pixels;
}

// Writes through a temporary beside the target, so a failed run leaves no half picture.
template <typename Write>
int writeFile(const std::string& path, Write write) {
    const std::string temporary = path + ".part";
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(temporary.c_str(), "wb"), std::fclose);
    if (!file) return fail("cannot write '" + path + "'");
    const bool written = write(file.get());
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return fail("cannot write '" + path + "'");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string_view command = argv[1];
    if (command == "icon" || command == "maskable") {
        const std::string given = argv[2];
        std::size_t used = 0;
        int size = 0;
        try {
            size = std::stoi(given, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != given.size() || size < 16 || size > 1024) {
            return fail("icon SIZE needs a whole number from 16 to 1024, not '" + given + "'");
        }
        const auto pixels = command == "icon" ? host::shipIcon(size) : maskableIcon(size);
        return writeFile(argv[3], [&](std::FILE* out) { return host::writeArgbPng(out, pixels, size); });
    }
    if (command == "screen") {
        const auto screen = readSnapshot(argv[2]);
        if (!screen) return fail(std::string("cannot read '") + argv[2] + "' as a 320x200 snapshot of colours 0-3");
        const auto image = host::screenImage(*screen, host::displayColours(DisplayMode::colour, 0, 1), 5, 6);
        return writeFile(argv[3], [&](std::FILE* out) { return host::writePng(out, image); });
    }
    return fail("unknown command '" + std::string(command) + "' (icon, maskable or screen)");
}
