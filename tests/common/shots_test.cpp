/*
 * Checks how a screenshot gets its name, how the pictures folder is found in a user-dirs text, and
 * what saveShot writes. The last test sets two pixels, saves the screen twice at one moment, reads
 * the first PNG back through libpng and compares points at the edges of the enlarged pixels.
 */
#include "hosts/common/picture/Shots.hpp"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "hosts/common/picture/Palette.hpp"

namespace quorevan::host {
namespace {

// tm_year counts from 1900 and tm_mon from 0, so 11 is December. The one-digit values show the
// padding in the name: 9:05:07 becomes 090507.
std::tm aMoment() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 4;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    return t;
}

TEST(Shots, NamesCarryTheMomentAndCountWithinASecond) {
    EXPECT_EQ(shotName(aMoment()), "quorevan-20261204-090507.png");
    EXPECT_EQ(shotName(aMoment(), 2), "quorevan-20261204-090507-2.png");
}

TEST(Shots, PicturesFolderFromUserDirs) {
    const std::pair<const char*, const char*> cases[] = {
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/p/Bilder"},
        {"  XDG_PICTURES_DIR=\"/srv/pictures\"", "/srv/pictures"},
        {"XDG_PICTURES_DIR=\"relative\"\n", ""},
        {"XDG_PICTURES_DIR=$HOME/unquoted\n", ""},
        {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
        {"", ""},
    };
    // An empty result means no usable entry: a relative path, an unquoted value and a missing key
    // all give it.
    for (const auto& [text, folder] : cases) EXPECT_EQ(picturesFolderIn(text, "/home/p"), folder) << text;
}

TEST(Shots, SavesTheFourByThreePictureAndNeverOverwrites) {
    char folderName[] = "/tmp/quorevan-shots-XXXXXX";
    ASSERT_NE(mkdtemp(folderName), nullptr);
    const std::filesystem::path folder = folderName;
    Screen screen;
    screen.setMode(false);
    screen.setPalette(0, 1);
    screen.setPixel(0, 0, 1);
    screen.setPixel(319, 199, 2);

    const auto first = saveShot(folder, screen, aMoment());
    const auto second = saveShot(folder, screen, aMoment());
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(first));
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(second));
    EXPECT_EQ(std::get<std::filesystem::path>(first).filename(), "quorevan-20261204-090507.png");
    EXPECT_EQ(std::get<std::filesystem::path>(second).filename(), "quorevan-20261204-090507-2.png");

    png_image image{};
    // libpng's simplified reader checks version in the begin call, which then fills in the size.
    // The format is chosen after that call and before PNG_IMAGE_SIZE, which depends on both.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, std::get<std::filesystem::path>(first).c_str()), 0);
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
    EXPECT_EQ(image.width, 1600u);
    EXPECT_EQ(image.height, 1200u);
    const auto at = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * 1600 + static_cast<std::size_t>(x)) * 3;
        return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
    };
    // Pixel (0, 0) is 5 x 6 of cyan, the corner 5 x 6 of magenta.
    EXPECT_EQ(at(4, 5), (Rgb{0x55, 0xFF, 0xFF}));
    EXPECT_EQ(at(5, 5), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(4, 6), (Rgb{0, 0, 0}));
    // The last screen pixel, (319, 199), starts at 319 * 5 = 1595 and 199 * 6 = 1194, so x = 1594
    // still belongs to its left neighbour.
    EXPECT_EQ(at(1595, 1194), (Rgb{0xFF, 0x55, 0xFF}));
    EXPECT_EQ(at(1594, 1194), (Rgb{0, 0, 0}));

    EXPECT_TRUE(std::holds_alternative<ShotError>(saveShot(folder / "missing", screen, aMoment())));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quorevan::host
