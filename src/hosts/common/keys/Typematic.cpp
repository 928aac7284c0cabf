#include "hosts/common/keys/Typematic.hpp"

#include <algorithm>

namespace quorevan::host {

std::int64_t Typematic::repeatTime(std::int64_t pressedAt, std::int64_t n) {
    // Whole repeats and the rest apart, so a key held for weeks does not overflow.
    const std::int64_t whole = n / periodDenominator;
    const std::int64_t rest = n % periodDenominator;
    return pressedAt + delayNanoseconds + whole * periodNumeratorNanoseconds +
           rest * periodNumeratorNanoseconds / periodDenominator;
}

void Typematic::press(HeldKey key, std::optional<KeyText> text, std::int64_t at) { held_ = Held{key, text, at, 0}; }

void Typematic::giveText(HeldKey key, KeyText text) {
    if (held_ && held_->key == key) held_->text = text;
}

void Typematic::release(HeldKey key) {
    if (held_ && held_->key == key) held_.reset();
}

void Typematic::releaseSource(int source) {
    if (held_ && held_->key.source == source) held_.reset();
}

Repeats Typematic::takeRepeats(std::int64_t now) {
    if (!held_ || now < repeatTime(held_->pressedAt, held_->taken)) return {};
    // The repeats due by now: the count of n with repeatTime(n) <= now, found from the period
    // and corrected for its rounding.
    const std::int64_t since = now - held_->pressedAt - delayNanoseconds;
    std::int64_t due = since / periodNumeratorNanoseconds * periodDenominator +
                       (since % periodNumeratorNanoseconds) * periodDenominator / periodNumeratorNanoseconds + 1;
    while (due > held_->taken && repeatTime(held_->pressedAt, due - 1) > now) --due;
    while (repeatTime(held_->pressedAt, due) <= now) ++due;
    const int count = static_cast<int>(std::min<std::int64_t>(due - held_->taken, 1'000'000));
    held_->taken = due;
    if (!held_->text) return {};
    return {*held_->text, count};
}

std::optional<std::int64_t> Typematic::nextRepeatAt() const {
    if (!held_ || !held_->text) return std::nullopt;
    return repeatTime(held_->pressedAt, held_->taken);
}

}  // namespace quorevan::host
