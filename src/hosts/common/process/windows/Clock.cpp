/*
 * Makes the same conversions with the Microsoft runtime's 64-bit calls, whose _s forms take the
 * result first and the time second, the reverse of POSIX.
 */
#include "hosts/common/process/Clock.hpp"

namespace quorevan::host {

std::tm utcTime(std::int64_t seconds) {
    const auto t = static_cast<__time64_t>(seconds);
    std::tm utc{};
    _gmtime64_s(&utc, &t);
    return utc;
}

std::tm localTime(std::int64_t seconds) {
    const auto t = static_cast<__time64_t>(seconds);
    std::tm local{};
    _localtime64_s(&local, &t);
    return local;
}

std::int64_t utcSeconds(std::tm utc) { return static_cast<std::int64_t>(_mkgmtime64(&utc)); }

}  // namespace quorevan::host
