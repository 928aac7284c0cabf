// The whole program played with keys the fuzzer chooses, every frame checked as in random
// play: the screen against the state, every field against its range and rules.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "CheckedHost.hpp"
#include "hosts/script/Script.hpp"
#include "support/Pilot.hpp"

namespace {

using namespace quorevan;

constexpr std::uint64_t frameLimit = 10000;  // per input, to keep each run short

// Key step bytes: the low five bits choose a key, the high three how many frames pass
// before the next one. One choice hands the key step to the pilot, which flies well
// enough to reach the late game that random keys seldom see.
constexpr std::array<int, 8> idleFrames = {0, 1, 2, 4, 8, 16, 32, 64};
constexpr std::size_t pilotsChoice = 14;
const std::array<KeyText, 32> keyStepKeys = {
    KeyText::character('6'),   KeyText::character('4'),    KeyText::character('8'),
    KeyText::character('2'),   KeyText::extended('M'),     KeyText::extended('K'),
    KeyText::extended('H'),    KeyText::extended('P'),     KeyText::character('M'),
    KeyText::character('K'),   KeyText::character('H'),    KeyText::character('P'),
    KeyText::character(' '),   KeyText::character(' '),    KeyText::none(),
    KeyText::character('a'),   KeyText::character('A'),    KeyText::character('*'),
    KeyText::character('\r'),  KeyText::character('X'),    KeyText::character('x'),
    KeyText::character('y'),   KeyText::character('n'),    KeyText::character('5'),
    KeyText::character('\0'),  KeyText::character('\x1b'), KeyText::character('\xe0'),
    KeyText::extended(';'),    KeyText::extended('G'),     KeyText::extended('\0'),
    KeyText::extended('\x85'), KeyText::character('\xff'),
};

// At a wait any key text at all: one character of any code, or a cursor-style pair.
KeyText waitKey(std::uint8_t b) {
    constexpr std::array<char, 16> scans = {'H', 'P', 'K',  'M', ';', '<', 'G',    'O',
                                            'S', 'R', '\0', 'I', 'Q', 'D', '\x85', '\xff'};
    return b < 0xF0 ? KeyText::character(static_cast<char>(b)) : KeyText::extended(scans[b & 0x0F]);
}

class FuzzPlayer final : public stress::CheckedHost {
public:
    FuzzPlayer(const std::uint8_t* data, std::size_t size) : CheckedHost(false), data_(data), size_(size) {}

protected:
    void keyStep(const GameState& g) override {
        if (frames() >= frameLimit) stop();
        if (idle_ > 0) {
            --idle_;
            return;
        }
        const std::uint8_t b = next();
        idle_ = idleFrames[b >> 5];
        const std::size_t choice = b & 0x1F;
        if (choice != pilotsChoice) {
            type(keyStepKeys[choice]);
        } else if (const char* key = pilot_.keyFor(g)) {
            type(script::keyNamed(key));
        }
    }
    void keyWanted(stress::Wait) override { type(waitKey(next())); }

private:
    std::uint8_t next() {
        if (at_ >= size_) stop();
        return data_[at_++];
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    int idle_ = 0;
    testing::Pilot pilot_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzPlayer player(data, size);
    auto program = std::make_unique<Program>(player);
    player.play(*program);
    if (!player.fault().empty()) {
        std::fprintf(stderr, "%s\n", player.fault().c_str());
        std::abort();
    }
    return 0;
}
