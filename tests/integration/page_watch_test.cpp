// When a launcher showing its page in a browser window counts that window as closed.
#include "shell/web/page_watch.hpp"

#include <gtest/gtest.h>

namespace frostmarch {
namespace {

using std::chrono::seconds;

TEST(PageWatch, WaitsLongForTheFirstPageThenBrieflyForAReconnection) {
  const auto start = PageWatch::Clock::time_point{} + seconds(1000);
  struct Step {
    int at_seconds;
    std::size_t open_streams;
    bool gone;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"no page ever connects", {{60, 0, false}, {119, 0, false}, {120, 0, true}}},
      {"a page connects late, reloads, then closes", {{100, 1, false}, {105, 0, false}, {106, 1, false},
                                                     {200, 1, false}, {201, 0, false}, {209, 0, false}, {210, 0, true}}},
      {"two pages, one closes", {{5, 2, false}, {6, 1, false}, {30, 1, false}, {31, 0, false}, {41, 0, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PageWatch watch({.first_connection = seconds(120), .reconnection = seconds(10)}, start);
    for (const auto& step : c.steps) {
      EXPECT_EQ(watch.window_gone(step.open_streams, start + seconds(step.at_seconds)), step.gone) << step.at_seconds;
    }
  }
}

}  // namespace
}  // namespace frostmarch
