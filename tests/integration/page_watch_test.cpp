// When a launcher showing its page in a browser window tells the player that no page has come,
// gives up waiting for one, or counts that window as closed.
#include "shell/web/page_watch.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace frostmarch {
namespace {

using std::chrono::seconds;
using enum PageWatchVerdict;

// Time is passed in rather than read from a clock, so minutes of waiting are tried without
// sleeping. A verdict depends on earlier looks as well as the present one, so each case needs its
// own watch and its steps in order of time.
TEST(PageWatch, TellsOnceWhenNoPageComesGivesUpLaterAndWaitsBrieflyForAReconnection) {
  // A start far from the clock's zero shows that waits are measured from the start handed over:
  // counted from zero, the look at 10 s would already be past 120 s.
  const auto start = PageWatch::Clock::time_point{} + seconds(1000);
  struct Step {
    int at_seconds;
    std::size_t open_streams;
    PageWatchVerdict verdict;
  };
  // The wait for a reconnection runs from the last look that saw a stream: seen at 30 and gone at
  // 31, the window is closed at 40, not 41.
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"no page ever connects",
       {{10, 0, Wait}, {14, 0, Wait}, {15, 0, TellNoPage}, {16, 0, Wait}, {60, 0, Wait}, {119, 0, Wait},
        {120, 0, GiveUp}}},
      {"a page connects before the player is told", {{5, 1, Wait}, {15, 1, Wait}, {30, 1, Wait}, {31, 0, Wait},
                                                     {39, 0, Wait}, {40, 0, WindowClosed}}},
      {"a page connects after the player was told", {{15, 0, TellNoPage}, {20, 0, Wait}, {100, 1, Wait},
                                                     {130, 1, Wait}, {131, 0, Wait}, {141, 0, WindowClosed}}},
      {"a page connects late, reloads, then closes", {{15, 0, TellNoPage}, {100, 1, Wait}, {105, 0, Wait},
                                                     {106, 1, Wait}, {200, 1, Wait}, {201, 0, Wait},
                                                     {209, 0, Wait}, {210, 0, WindowClosed}}},
      {"two pages, one closes", {{5, 2, Wait}, {6, 1, Wait}, {30, 1, Wait}, {31, 0, Wait}, {41, 0, WindowClosed}}},
      {"looked at rarely, the give-up comes without a notice first", {{200, 0, GiveUp}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A limit is reached at its exact second: 14 waits and 15 tells, 119 waits and 120 gives up.
    PageWatch watch({.no_page_notice = seconds(15), .first_connection = seconds(120), .reconnection = seconds(10)},
                    start);
    for (const auto& step : c.steps) {
      EXPECT_EQ(watch.look(step.open_streams, start + seconds(step.at_seconds)), step.verdict) << step.at_seconds;
    }
  }
}

}  // namespace
}  // namespace frostmarch
