/*
 * Converts between seconds since 1970 and calendar fields with the POSIX reentrant calls, which
 * fill the caller's tm rather than shared static storage.
 */
#include "hosts/common/process/Clock.hpp"

namespace quorevan::host {

std::tm utcTime(std::int64_t seconds) {
    const auto t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    return utc;
}

std::tm localTime(std::int64_t seconds) {
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

std::int64_t utcSeconds(std::tm utc) { return static_cast<std::int64_t>(timegm(&utc)); }

}  // namespace quorevan::host
