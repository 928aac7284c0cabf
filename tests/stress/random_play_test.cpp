#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RandomPlayer.hpp"
#include "Reproduction.hpp"
#include "support/Soak.hpp"

namespace quorevan::stress {
namespace {

using testing::soakFactor;

class RandomPlaySoak : public ::testing::TestWithParam<std::uint64_t> {};

// Whole runs of random play, each from the launch to the farewell, with the screen and
// every field checked after every frame.
TEST_P(RandomPlaySoak, ScreenAndStateStayInStepEveryFrame) {
    const std::uint64_t seed = GetParam();
    const std::uint64_t budget = QUOREVAN_STRESS_FRAMES * soakFactor();
    RandomPlayer player({seed, budget});
    auto program = std::make_unique<Program>(player);
    player.play(*program);
    if (!player.fault().empty()) {
        const std::string name = "random-play-seed" + std::to_string(seed);
        const std::string path =
            writeReproduction(player, QUOREVAN_STRESS_OUT, name, "random play, seed " + std::to_string(seed));
        FAIL() << "seed " << seed << ", " << player.fault() << "\nthe keys that lead there: " << path;
    }
    EXPECT_TRUE(player.left()) << "the run ends with the player leaving";
    EXPECT_GE(player.frames(), budget);

    // What the run went through: every way a game ends, restarts, the late game with all
    // its objects, refuelling, hits, pauses and keys typed while the sound plays.
    const PlayStats& s = player.stats();
    EXPECT_GE(s.games, 10u);
    EXPECT_GE(s.endsByFuel, 1u);
    EXPECT_GE(s.endsByQuit, 1u);
    EXPECT_GE(s.endsByHit, 1u);
    EXPECT_GE(s.mostSectors, 100);
    EXPECT_GE(s.hits, 50u);
    EXPECT_GE(s.refuels, 3u);
    EXPECT_GE(s.pauses, 10u);
    EXPECT_GE(s.keysDuringSound, 50u);
    EXPECT_GE(s.greyAnswers, 1u);
    EXPECT_GE(s.cruiserFrames, 1000u);
    EXPECT_GE(s.boltFrames, 1000u);
    EXPECT_GE(s.satelliteFrames, 1000u);
    EXPECT_GE(s.baseFrames, 100u);
    EXPECT_GE(s.shotsOnScreen, 1000u);
    std::printf(
        "seed %llu: %llu frames in %llu games, most sectors %d, %llu hits, %llu refuels, %llu pauses, "
        "%llu keys typed during sound, ends by fuel/quit/hit %llu/%llu/%llu, at most %zu pixels unchecked\n",
        static_cast<unsigned long long>(seed), static_cast<unsigned long long>(player.frames()),
        static_cast<unsigned long long>(s.games), s.mostSectors, static_cast<unsigned long long>(s.hits),
        static_cast<unsigned long long>(s.refuels), static_cast<unsigned long long>(s.pauses),
        static_cast<unsigned long long>(s.keysDuringSound), static_cast<unsigned long long>(s.endsByFuel),
        static_cast<unsigned long long>(s.endsByQuit), static_cast<unsigned long long>(s.endsByHit), s.mostUnchecked);
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomPlaySoak, ::testing::Range<std::uint64_t>(1, 9));

}  // namespace
}  // namespace quorevan::stress
