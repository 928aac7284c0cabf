#pragma once

#include <cfloat>
#include <cstdint>

#include "platform/WorkCount.hpp"

namespace quorevan {

// Each single-precision step rounds to single precision, as the old interpreter's did, and the
// random outcomes built on rnd() depend on it: a target that keeps floats wider (32-bit x86
// with x87 math) would turn a few of them the other way.
static_assert(FLT_EVAL_METHOD == 0,
              "this target keeps floats in extra precision; on 32-bit x86 build with -msse2 -mfpmath=sse");

// The old interpreter's 24-bit linear congruential generator, bit for bit.
class Rng {
public:
    static constexpr std::uint32_t launchState = 5;
    static constexpr std::uint32_t modulusMask = (1u << 24) - 1;

    // A value in [0, 1); exact in single precision since the state has 24 bits.
    float rnd() { return static_cast<float>(next()) / 16777216.0f; }

    // The draw rnd() makes, as the new 24-bit state itself.
    std::uint32_t next() {
#if QUOREVAN_COUNT_WORK
        ++draws_;
#endif
        state_ = (state_ * 214013u + 1744579u) & modulusMask;
        return state_;
    }

    // Only the low byte of the old state survives a re-seed.
    void randomize(std::int16_t seed) {
        const auto high = static_cast<std::uint32_t>(static_cast<std::uint16_t>(seed)) << 8;
        state_ = (high + (state_ & 0xFFu)) & modulusMask;
    }

    std::uint32_t state() const { return state_; }
    void setState(std::uint32_t state) { state_ = state & modulusMask; }
#if QUOREVAN_COUNT_WORK
    std::uint64_t draws() const { return draws_; }
#endif

private:
    std::uint32_t state_ = launchState;
#if QUOREVAN_COUNT_WORK
    std::uint64_t draws_ = 0;
#endif
};

}  // namespace quorevan
