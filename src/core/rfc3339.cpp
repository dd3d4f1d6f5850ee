/*
 * Splits a moment into its day, time of day and nanoseconds, prints the first two in fixed widths
 * and adds a fraction only as long as the nanoseconds need.
 */
#include "core/rfc3339.hpp"

#include <cstdio>

namespace frostmarch {

std::string format_rfc3339_utc(std::chrono::sys_time<std::chrono::nanoseconds> moment) {
  using namespace std::chrono;
  // floor rounds towards the past, so a moment before 1970 still gets a time of day and a fraction
  // that are not negative.
  const auto day = floor<days>(moment);
  const year_month_day date{day};
  const hh_mm_ss time{floor<seconds>(moment - day)};
  const long long nanos = (moment - floor<seconds>(moment)).count();

  char text[64];
  int length = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                             static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                             static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                             static_cast<int>(time.seconds().count()));
  // 250'000'000 gives ".250", 5'000 gives ".000005" and 1'500 gives ".000001500"; a whole second
  // gets no fraction.
  if (nanos % 1'000'000 == 0) {
    if (nanos != 0) length += std::snprintf(text + length, sizeof text - length, ".%03lld", nanos / 1'000'000);
  } else if (nanos % 1'000 == 0) {
    length += std::snprintf(text + length, sizeof text - length, ".%06lld", nanos / 1'000);
  } else {
    length += std::snprintf(text + length, sizeof text - length, ".%09lld", nanos);
  }
  return std::string(text, static_cast<std::size_t>(length)) + "+00:00";
}

std::string rfc3339_utc_now() {
  return format_rfc3339_utc(std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()));
}

}  // namespace frostmarch
