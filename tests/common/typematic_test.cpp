#include "hosts/common/keys/Typematic.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace quorevan::host {
namespace {

constexpr std::int64_t ms = 1'000'000;
constexpr int keyboard = 0;
constexpr int gamepad = 1;
const KeyText up = KeyText::extended('H');
const KeyText six = KeyText::character('6');

// Polls like a host does, every `stepMs`, and gives the time of each repeat it was handed.
std::vector<std::int64_t> repeatTimes(Typematic& typematic, std::int64_t from, std::int64_t to, std::int64_t step) {
    std::vector<std::int64_t> times;
    for (std::int64_t now = from; now <= to; now += step) {
        const Repeats due = typematic.takeRepeats(now);
        for (int i = 0; i < due.count; ++i) times.push_back(now);
    }
    return times;
}

TEST(Typematic, FirstRepeatAfterHalfASecondThenTenPointNineASecond) {
    Typematic typematic;
    typematic.press({keyboard, 82}, up, 1000 * ms);
    EXPECT_EQ(typematic.takeRepeats(1499 * ms).count, 0);
    EXPECT_EQ(typematic.nextRepeatAt(), 1500 * ms);
    const Repeats first = typematic.takeRepeats(1500 * ms);
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(first.text, up);
    // 10/109 s apart: repeat n at 0.5 s + n * 91.74 ms, never drifting.
    EXPECT_EQ(typematic.nextRepeatAt(), 1500 * ms + 91'743'119);
    EXPECT_EQ(Typematic::repeatTime(0, 109), 500 * ms + 10'000 * ms);
    EXPECT_EQ(Typematic::repeatTime(0, 1090), 500 * ms + 100'000 * ms);
}

TEST(Typematic, HoldingForSecondsGivesTheRepeatsOfThatTimeAndNoMore) {
    // Polled at 20 frames a second, a 3 s hold gives 1 + floor(2.5 s * 10.9) = 28 repeats,
    // fewer than the frames that read them: no backlog can build at that pace.
    Typematic typematic;
    typematic.press({keyboard, 82}, up, 0);
    const auto times = repeatTimes(typematic, 0, 3000 * ms, 50 * ms);
    EXPECT_EQ(times.size(), 28u);
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_NE(times[i], times[i - 1]) << i;
}

TEST(Typematic, RepeatsMissedByALatePollAreAllHandedOut) {
    Typematic typematic;
    typematic.press({keyboard, 82}, up, 0);
    EXPECT_EQ(typematic.takeRepeats(1000 * ms).count, 6);  // at 500, 592, 683, 775, 867, 959 ms
    EXPECT_EQ(typematic.takeRepeats(1000 * ms).count, 0);
    EXPECT_EQ(typematic.takeRepeats(1051 * ms).count, 1);
}

struct Sequence {
    const char* what;
    std::vector<HeldKey> pressed;   // at 0, 100, 200 ms...
    std::vector<HeldKey> released;  // then, one after the other, from 300 ms on
    bool repeats;                   // whether a key still repeats at 2 s
    KeyText text;                   // and which
};

class TypematicSequences : public ::testing::TestWithParam<Sequence> {};

TEST_P(TypematicSequences, OnlyTheKeyPressedLastRepeats) {
    const Sequence& s = GetParam();
    Typematic typematic;
    std::int64_t now = 0;
    for (const HeldKey key : s.pressed) {
        typematic.press(key, key.code == 82 ? up : six, now);
        now += 100 * ms;
    }
    now = 300 * ms;
    for (const HeldKey key : s.released) {
        typematic.release(key);
        now += 10 * ms;
    }
    const Repeats due = typematic.takeRepeats(2000 * ms);
    EXPECT_EQ(due.count > 0, s.repeats);
    if (s.repeats) {
        EXPECT_EQ(due.text, s.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypematicSequences,
    ::testing::Values(
        Sequence{"one key held", {{keyboard, 82}}, {}, true, up},
        Sequence{"one key released", {{keyboard, 82}}, {{keyboard, 82}}, false, {}},
        Sequence{"a second key takes over", {{keyboard, 82}, {keyboard, 6}}, {}, true, six},
        Sequence{"the older key released", {{keyboard, 82}, {keyboard, 6}}, {{keyboard, 82}}, true, six},
        // As on the PC: the key still held does not start repeating again.
        Sequence{"the newer key released", {{keyboard, 82}, {keyboard, 6}}, {{keyboard, 6}}, false, {}},
        Sequence{"the same code from another source", {{keyboard, 82}}, {{gamepad, 82}}, true, up},
        Sequence{"a gamepad direction takes over", {{keyboard, 6}, {gamepad, 82}}, {}, true, up},
        Sequence{"the gamepad's direction released", {{keyboard, 6}, {gamepad, 82}}, {{gamepad, 82}}, false, {}}),
    [](const ::testing::TestParamInfo<Sequence>& param) {
        std::string name = param.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(Typematic, RepeatRestartsFromEachPress) {
    Typematic typematic;
    typematic.press({keyboard, 6}, six, 0);
    EXPECT_EQ(typematic.takeRepeats(600 * ms).count, 2);
    typematic.press({keyboard, 82}, up, 600 * ms);
    EXPECT_EQ(typematic.takeRepeats(1099 * ms).count, 0);
    const Repeats due = typematic.takeRepeats(1100 * ms);
    EXPECT_EQ(due.count, 1);
    EXPECT_EQ(due.text, up);
}

TEST(Typematic, AKeyThatTypesNothingEndsTheRepeatAndGivesNone) {
    Typematic typematic;
    typematic.press({keyboard, 6}, six, 0);
    typematic.press({keyboard, 225}, std::nullopt, 100 * ms);  // Shift
    EXPECT_EQ(typematic.takeRepeats(2000 * ms).count, 0);
    EXPECT_EQ(typematic.nextRepeatAt(), std::nullopt);
}

TEST(Typematic, TextGivenAfterThePressRepeats) {
    Typematic typematic;
    typematic.press({keyboard, 30}, std::nullopt, 0);
    typematic.giveText({keyboard, 31}, KeyText::character('x'));  // not the key held: ignored
    EXPECT_EQ(typematic.nextRepeatAt(), std::nullopt);
    typematic.giveText({keyboard, 30}, KeyText::character('a'));
    const Repeats due = typematic.takeRepeats(500 * ms);
    EXPECT_EQ(due.count, 1);
    EXPECT_EQ(due.text, KeyText::character('a'));
}

TEST(Typematic, ReleasingASourceOrAllStopsTheRepeat) {
    Typematic typematic;
    typematic.press({gamepad, 1}, up, 0);
    typematic.releaseSource(keyboard);
    EXPECT_TRUE(typematic.nextRepeatAt().has_value());
    typematic.releaseSource(gamepad);
    EXPECT_FALSE(typematic.nextRepeatAt().has_value());
    typematic.press({keyboard, 6}, six, 0);
    typematic.releaseAll();
    EXPECT_EQ(typematic.takeRepeats(5000 * ms).count, 0);
}

}  // namespace
}  // namespace quorevan::host
