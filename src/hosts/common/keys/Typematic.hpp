#pragma once

#include <cstdint>
#include <optional>

#include "platform/KeyText.hpp"

namespace quorevan::host {

// A key held down, as one source of keys names it (the keyboard's scan code, a gamepad's
// button or stick direction). Sources keep their own codes apart.
struct HeldKey {
    int source = 0;
    std::int64_t code = 0;
    friend bool operator==(const HeldKey&, const HeldKey&) = default;
};

// The repeats one held key has fallen due for: `count` more of `text`.
struct Repeats {
    KeyText text;
    int count = 0;
};

// The PC keyboard's own key repeat, in place of the desktop's: the key pressed last repeats,
// the first time half a second after its press and then 10.9 times a second, until it is
// released or another key goes down. A key released does not hand the repeat back to one still
// held. Times are nanoseconds of one steady clock; the repeats come from a whole count since
// the press, so they never drift.
class Typematic {
public:
    static constexpr std::int64_t delayNanoseconds = 500'000'000;
    // 10.9 repeats a second: 10/109 s apart.
    static constexpr std::int64_t periodNumeratorNanoseconds = 10'000'000'000;
    static constexpr std::int64_t periodDenominator = 109;

    // A key went down at `at`. `text` is what it types, if known yet (a key that types nothing,
    // such as Shift, still ends the repeat of the key before it, as on the PC).
    void press(HeldKey key, std::optional<KeyText> text, std::int64_t at);
    // The text of the key held, when it is only known after the press (the desktop's text comes
    // in an event of its own). Ignored unless `key` is the one repeating.
    void giveText(HeldKey key, KeyText text);
    void release(HeldKey key);
    // Every key of one source is up (a gamepad gone).
    void releaseSource(int source);
    // Every key is up (the window lost the keyboard).
    void releaseAll() { held_.reset(); }

    // The repeats due up to `now` and not yet taken.
    Repeats takeRepeats(std::int64_t now);
    // When the next repeat falls due; none while no key that types repeats.
    std::optional<std::int64_t> nextRepeatAt() const;

    // When the repeat `n` (0 the first) of a key pressed at `pressedAt` falls due.
    static std::int64_t repeatTime(std::int64_t pressedAt, std::int64_t n);

private:
    struct Held {
        HeldKey key;
        std::optional<KeyText> text;
        std::int64_t pressedAt = 0;
        std::int64_t taken = 0;  // repeats already handed out
    };
    std::optional<Held> held_;
};

}  // namespace quorevan::host
