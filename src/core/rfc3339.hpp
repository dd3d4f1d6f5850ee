#pragma once
// RFC 3339 time stamps in UTC, written with "+00:00" and the shortest of 0, 3, 6 or 9 fraction
// digits that shows the sub-second part exactly.
#include <chrono>
#include <string>

namespace frostmarch {

std::string format_rfc3339_utc(std::chrono::sys_time<std::chrono::nanoseconds> moment);

// The current UTC clock in the same form.
std::string rfc3339_utc_now();

}  // namespace frostmarch
