/*
 * Checks the text form of UTC times, from the number of fraction digits to zero padding and the
 * edges of a day.
 */
#include "core/rfc3339.hpp"

#include <gtest/gtest.h>

namespace frostmarch {
namespace {

// The fraction has 0, 3, 6 or 9 digits, the fewest of these that lose nothing: 120 ms gives ".120"
// and not ".12", and 1 us needs six digits, ".000001".
TEST(Rfc3339, WritesTheShortestExactFraction) {
  using namespace std::chrono;
  const sys_time<nanoseconds> base = sys_days{2025y / March / 1} + 18h + 4min + 5s;
  const std::pair<nanoseconds, const char*> cases[] = {
      {0ns, "2025-03-01T18:04:05+00:00"},
      {120ms, "2025-03-01T18:04:05.120+00:00"},
      {1ms, "2025-03-01T18:04:05.001+00:00"},
      {123456us, "2025-03-01T18:04:05.123456+00:00"},
      {1us, "2025-03-01T18:04:05.000001+00:00"},
      {123456789ns, "2025-03-01T18:04:05.123456789+00:00"},
      {1ns, "2025-03-01T18:04:05.000000001+00:00"},
  };
  for (const auto& [fraction, expected] : cases) EXPECT_EQ(format_rfc3339_utc(base + fraction), expected);
}

TEST(Rfc3339, PadsSmallFieldsAndHandlesTheFirstMomentOfADay) {
  using namespace std::chrono;
  EXPECT_EQ(format_rfc3339_utc(sys_days{2024y / January / 9}), "2024-01-09T00:00:00+00:00");
  // The last millisecond of the year must not be rounded up to a full second, which would move the
  // text into 2000.
  EXPECT_EQ(format_rfc3339_utc(sys_days{1999y / December / 31} + 23h + 59min + 59s + 999ms),
            "1999-12-31T23:59:59.999+00:00");
}

}  // namespace
}  // namespace frostmarch
