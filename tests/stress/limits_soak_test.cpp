// Play at the ends of the 16-bit counters: games set up with the score and the sectors
// close to their limits, played on long after they reach them, with the screen and the
// state checked every frame and the heap counted to show that nothing grows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "RandomPlayer.hpp"
#include "flight/Flight.hpp"
#include "platform/Keyboard.hpp"
#include "support/HeapCounter.hpp"
#include "support/Soak.hpp"

namespace quorevan::stress {
namespace {

using testing::heapCounts;
using testing::soakFactor;

struct LimitStats {
    std::uint64_t sectorsAtTop = 0;   // frames ended with sectors and distance at 32767
    std::uint64_t scoreAtTop = 0;     // ... with the score at 32767
    std::uint64_t scoreAtBottom = 0;  // ... with the score at -32768
    std::uint64_t sectorPassesHeld = 0;
    std::uint64_t gainsHeld = 0;   // a sector passed at the top score and it stayed there
    std::uint64_t lossesHeld = 0;  // a hit at the bottom score and it stayed there
    std::uint64_t jumps = 0;       // a counter moved further than a frame can move it
    // The heap in use as the third game starts, and the most in use at any later game's start.
    std::size_t blocksAtThirdGame = 0;
    std::size_t bytesAtThirdGame = 0;
    std::size_t mostBlocksLater = 0;
    std::size_t mostBytesLater = 0;
};

// Random play whose every game starts close to the limits: odd games near the top of the
// score, flown as usual, even ones near its bottom, flown into the ground again and again.
class LimitsPlayer : public RandomPlayer {
public:
    LimitsPlayer(std::uint64_t seed, std::uint64_t frames) : RandomPlayer({seed, frames, false}) {}

    LimitStats limits;

protected:
    void gameSetUp(GameState& g, Machine& m) override {
        RandomPlayer::gameSetUp(g, m);
        if (games() == 3) {
            limits.blocksAtThirdGame = heapCounts().liveBlocks;
            limits.bytesAtThirdGame = heapCounts().liveBytes;
        } else if (games() > 3) {
            limits.mostBlocksLater = std::max(limits.mostBlocksLater, heapCounts().liveBlocks);
            limits.mostBytesLater = std::max(limits.mostBytesLater, heapCounts().liveBytes);
        }
        // Room from the start for the most keys this player ever leaves waiting, so that what
        // is counted is growth over the run, not the store finding its size.
        m.keyboard.reserve(256);
        diving_ = games() % 2 == 0;
        // The late game's field: both orbs out, the rest released at the next sector passes.
        g.orbCount = 2;
        g.orbX[2] = 285;
        g.orbY[2] = 60;
        m.screen.putSprite(g.orbX[2], g.orbY[2], m.sprites.orb);
        g.spawned = 2;
        g.sectors = g.distance = diving_ ? 32767 : 32767 - 3;
        g.score = diving_ ? -32768 + 60 : 32767 - 20;
        printScore(g, m);
        printSectors(g, m);
    }

    void keyStep(const GameState& g) override {
        if (!diving_ || leaving()) {
            RandomPlayer::keyStep(g);
        } else if (g.climb < 12) {
            type(KeyText::character('2'));
        }
    }

    void frameChecked(const GameState& before, const GameState& g, const FrameFacts& facts) override {
        RandomPlayer::frameChecked(before, g, facts);
        const bool pass = g.markerX[1] == 300 && before.markerX[1] != 300;
        limits.sectorsAtTop += g.sectors == 32767 && g.distance == 32767;
        limits.scoreAtTop += g.score == 32767;
        limits.scoreAtBottom += g.score == -32768;
        limits.sectorPassesHeld += pass && before.sectors == 32767 && g.sectors == 32767;
        limits.gainsHeld += pass && before.score == 32767 && g.score == 32767;
        limits.lossesHeld += facts.hits > 0 && before.score == -32768 && g.score == -32768;
        limits.jumps += std::abs(g.score - before.score) > 300 || g.sectors < before.sectors;
    }

private:
    bool diving_ = false;
};

TEST(LimitsSoak, CountersHoldAtTheEndsOfTheirRangeAndMemoryDoesNotGrow) {
    const std::uint64_t frames = QUOREVAN_LIMITS_FRAMES * soakFactor();
    LimitsPlayer player(11, frames);
    auto program = std::make_unique<Program>(player);
    player.play(*program);
    ASSERT_EQ(player.fault(), "");
    EXPECT_TRUE(player.left());
    EXPECT_GE(player.frames(), frames);

    const LimitStats& l = player.limits;
    EXPECT_EQ(l.jumps, 0u) << "a counter wrapped";
    EXPECT_GE(l.sectorsAtTop, frames / 4);
    EXPECT_GE(l.sectorPassesHeld, 100u);
    EXPECT_GE(l.scoreAtTop, 100u);
    EXPECT_GE(l.gainsHeld, 10u);
    EXPECT_GE(l.scoreAtBottom, 100u);
    EXPECT_GE(l.lossesHeld, 10u);

    // Every game from the fourth on starts with no more of the heap in use than the third did.
    ASSERT_GE(player.games(), 6u);
    EXPECT_LE(l.mostBlocksLater, l.blocksAtThirdGame);
    EXPECT_LE(l.mostBytesLater, l.bytesAtThirdGame);
    std::printf(
        "%llu frames in %llu games; frames ended with sectors at the top %llu, the score at the top %llu, "
        "at the bottom %llu; held %llu sector passes, %llu gains, %llu losses; heap at game starts %zu "
        "blocks, %zu bytes\n",
        static_cast<unsigned long long>(player.frames()), static_cast<unsigned long long>(player.games()),
        static_cast<unsigned long long>(l.sectorsAtTop), static_cast<unsigned long long>(l.scoreAtTop),
        static_cast<unsigned long long>(l.scoreAtBottom), static_cast<unsigned long long>(l.sectorPassesHeld),
        static_cast<unsigned long long>(l.gainsHeld), static_cast<unsigned long long>(l.lossesHeld), l.mostBlocksLater,
        l.mostBytesLater);
}

// A player who keeps one key ahead of the game, as a held key's repeats do: the keyboard's
// store must not grow with every key that passes through it.
TEST(LimitsSoak, KeyboardStoreStaysBoundedWhileAKeyAlwaysWaits) {
    Keyboard keyboard;
    keyboard.type(KeyText::character('6'));
    const std::size_t bytesBefore = heapCounts().liveBytes;
    for (int key = 0; key < 100000; ++key) {
        keyboard.type(KeyText::character('6'));
        ASSERT_EQ(keyboard.inkey(), KeyText::character('6'));
    }
    EXPECT_EQ(keyboard.waiting(), 1u);
    const std::size_t bytesAfter = heapCounts().liveBytes;
    EXPECT_LE(bytesAfter, bytesBefore + 1024) << "the keyboard holds " << bytesAfter - bytesBefore << " bytes more";
}

}  // namespace
}  // namespace quorevan::stress
