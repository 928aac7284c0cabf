#include "images/Sprites.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/Rng.hpp"
#include "support/Pictures.hpp"

namespace quorevan {
namespace {

using testing::pictureRows;
using testing::spriteRows;

struct Picture {
    const char* name;
    const Sprite Sprites::*sprite;
    const char* art;
};

// The finished images, drawn as text: one character a pixel.
const Picture fixedPictures[] = {
    {"ship", &Sprites::ship, R"(
1 1 . . . . . . . . . . . . . . . . . . .
1 2 1 1 . . . . . . . . . . . . . . . . .
1 2 2 2 1 1 1 1 1 . . . . . . . . . . . .
1 2 2 2 2 2 2 2 2 1 1 1 1 1 1 1 1 . . . .
1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
)"},
    {"marker", &Sprites::marker, R"(
. . . . 1 . . . .
. . . 1 2 1 . . .
. . 1 2 2 2 1 . .
. 1 2 2 2 2 2 1 .
1 1 1 1 1 1 1 1 1
)"},
    {"orb", &Sprites::orb, R"(
. . . . . . . . .
. . . 1 1 1 . . .
. 1 1 2 2 2 1 1 .
1 2 2 2 2 2 2 2 1
1 2 2 2 2 2 2 2 1
1 2 2 2 2 2 2 2 1
. 1 1 2 2 2 1 1 .
. . . 1 1 1 . . .
. . . . . . . . .
)"},
    {"cruiser", &Sprites::cruiser, R"(
. . . . . . . . 2 2 2 2 2 . . . . . . . .
. . 3 3 3 3 3 3 3 2 2 2 2 . . . . . . . .
. . . . . . . . 2 2 2 2 2 . . . . . . . .
. . . . . 2 2 2 2 2 2 2 2 2 2 2 . . . . .
. . . 2 2 1 1 1 1 1 1 1 1 1 1 1 2 2 . . .
. 2 2 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 2 2 .
2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2
)"},
    {"base", &Sprites::base, R"(
. . . . . . . . . . . . . . . . .
. . . . . . . 2 2 2 2 . . . . . .
. . . . . . . 2 2 2 2 . . . . . .
. . . . . . . 2 2 2 2 . . . . . .
. . . . . . . 2 2 2 2 . . . . . .
. . . . . . . 2 2 2 2 . . . . . .
. . . . . . . 2 2 2 2 . . . . . .
. . . . . . . 2 2 2 2 . . . . . .
. . . . . . . 2 2 2 2 . . . . . .
. . . . . . . 2 2 2 2 . . . . . .
. . . . . . 3 3 3 3 3 . . . . . .
. . . . . 3 . . . . . 3 . . . . .
. . . . 3 3 . . . . . 3 3 . . . .
. . 3 3 3 3 . . 3 3 3 3 3 3 3 . .
. . 3 3 3 3 . . 3 3 3 3 3 3 3 . .
. . 3 3 3 3 . . . . 3 3 3 3 3 . .
. . 3 3 3 3 . . . . 3 3 3 3 3 . .
. . 3 3 3 3 . . 3 3 3 3 3 3 3 . .
. . . . 3 3 . . 3 3 3 3 3 . . . .
. . . . . 3 . . 3 3 3 3 . . . . .
. . . . . . 3 3 3 3 3 . . . . . .
. . . . . . . 2 2 2 . . . . . . .
. . . . . . . 2 2 2 . . . . . . .
. 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2
. 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2
. 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2
)"},
    {"satellite", &Sprites::satellite, R"(
. . . . . . . . . . . . . . . . .
. . . . . . . . 1 1 1 1 . . . . .
. . . . . . . . 1 1 . . . . . . .
. . . . . . . . 1 1 . . . . . . .
. . 1 1 . . . 1 1 1 1 1 . . . . .
. . 1 1 . . 1 1 1 1 1 1 1 . . . .
. . 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
. . . . . . 1 1 1 1 1 1 1 . . 1 1
. . . . . . . 1 1 1 1 1 . . . 1 1
. . . . . . . . 1 1 . . . . . . .
. . . . . . . . 1 1 . . . . . . .
. . . . . . 1 1 1 1 . . . . . . .
)"},
    {"flame", &Sprites::flame, R"(
. . . . . 2 2 2 2 2 2 2 2 . . .
2 2 2 2 2 2 1 1 1 1 1 1 1 2 2 2
. . . . . . 2 2 2 2 2 2 2 . . .
)"},
};

constexpr const char* firstBeam = R"(
. 3 2 2 1 3 . 2 1 2 . 3 . 3 2 2 . 2 1 2 3 . 1 2 . 2 3 2 2 2 . . 3 . 3 . . 1 3 . 2 2 3 . 3 . . . . . .
. . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . .
)";

constexpr const char* firstBolt = R"(
. 2 1 2 2 . . 1 2 . . 2 . 1 . 2 .
2 3 . 2 1 3 . 3 . . 2 . 1 . . . .
2 2 . 1 . 3 . . . . 3 . . . . . .
)";

class FirstBuild : public ::testing::Test {
protected:
    void SetUp() override { buildSprites(sprites, screen, rng); }
    Sprites sprites;
    Screen screen;
    Rng rng;
};

TEST_F(FirstBuild, DrawsEveryFixedPictureExactly) {
    for (const Picture& p : fixedPictures) {
        EXPECT_EQ(spriteRows(sprites.*(p.sprite)), pictureRows(p.art)) << p.name;
    }
}

TEST_F(FirstBuild, DotsBeamAndBoltFromTheLaunchState) {
    EXPECT_EQ(spriteRows(sprites.beam), pictureRows(firstBeam));
    EXPECT_EQ(spriteRows(sprites.bolt), pictureRows(firstBolt));
}

TEST_F(FirstBuild, LeavesTheScreenCleanAndDrawsExactly220Values) {
    EXPECT_TRUE(std::all_of(screen.pixels().begin(), screen.pixels().end(), [](auto c) { return c == 0; }));
    Rng expected;
    for (int i = 0; i < 220; ++i) expected.rnd();
    EXPECT_EQ(rng.state(), expected.state());
}

TEST(LaterBuild, KeepsTheFixedPicturesAndEmptyRowsWhateverTheDots) {
    Rng rng;
    for (int build = 0; build < 20; ++build) {
        Sprites sprites;
        Screen screen;
        buildSprites(sprites, screen, rng);
        for (const Picture& p : fixedPictures) {
            ASSERT_EQ(spriteRows(sprites.*(p.sprite)), pictureRows(p.art)) << p.name << " in build " << build;
        }
        EXPECT_EQ(spriteRows(sprites.beam)[1], std::string(51, '.'));
        ASSERT_EQ(sprites.bolt.width, 17);
        ASSERT_EQ(sprites.bolt.height, 3);
    }
}

// The images are read back from the screen: a blind screen draws them all the same, and is
// blind again after.
TEST(BlindBuild, MakesTheSameImagesAndStaysBlind) {
    Rng drawnRng;
    Rng blindRng;
    Screen drawn;
    Screen blind;
    blind.setBlind(true);
    for (int build = 0; build < 3; ++build) {
        Sprites fromDrawn;
        Sprites fromBlind;
        buildSprites(fromDrawn, drawn, drawnRng);
        buildSprites(fromBlind, blind, blindRng);
        const Sprite Sprites::*all[] = {&Sprites::ship,      &Sprites::marker,  &Sprites::orb,
                                        &Sprites::beam,      &Sprites::cruiser, &Sprites::base,
                                        &Sprites::satellite, &Sprites::bolt,    &Sprites::flame};
        for (const auto sprite : all) EXPECT_EQ(spriteRows(fromBlind.*sprite), spriteRows(fromDrawn.*sprite));
        EXPECT_EQ(blindRng.state(), drawnRng.state());
        EXPECT_TRUE(blind.blind());
        EXPECT_EQ(blind.readsWhileBlind(), 0u);
    }
}

}  // namespace
}  // namespace quorevan
