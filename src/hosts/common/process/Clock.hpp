#pragma once

#include <cstdint>
#include <ctime>

// The calendar, in the form each system has it (Clock.cpp for POSIX, windows/Clock.cpp).
namespace quorevan::host {

// Seconds since 1970 (UTC) as a date and time in UTC, and in the player's time zone.
std::tm utcTime(std::int64_t seconds);
std::tm localTime(std::int64_t seconds);
// A date and time in UTC as seconds since 1970.
std::int64_t utcSeconds(std::tm utc);

}  // namespace quorevan::host
